## corpus_results (CORPUS, RESULTS)
## Runs kespar on every case of the corpus file CORPUS (written by
## bits_digest --write-corpus), with x as a row, and writes each result's
## doubles to RESULTS in order, for bits_digest --results to digest.
function corpus_results (corpus, results)
  in = fopen (corpus, "r");
  out = fopen (results, "w");
  count = fread (in, 1, "int32");
  for i = 1:count
    n = fread (in, 1, "int32");
    width = fread (in, 1, "int32");
    lambda = fread (in, 1, "double");
    x = reshape (fread (in, n, "double"), 1, n);
    fwrite (out, kespar (x, width, lambda), "double");
  endfor
  fclose (in);
  fclose (out);
endfunction
