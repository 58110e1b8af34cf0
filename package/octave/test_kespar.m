## The kespar module as Octave loads and calls it: every message, in the words
## Octave reports it, which check decides when several fail, the shape of the
## result and its bits.
##
## Run with the folder holding kespar.mex on the path:
##   octave-cli --norc --no-history --path BUILD/matlab \
##     --eval "[n, m] = test ('package/octave/test_kespar.m'); exit (n != m)"
## The Octave package installs this file too, and pkg test kespar runs it.

## Calls kespar with NOUT outputs; returns the first output (or ans) and the
## error message ("" when it returned).
%!function [y, msg] = call_kespar (nout, args)
%!  y = [];
%!  msg = "";
%!  try
%!    switch (nout)
%!      case 0
%!        kespar (args{:});
%!        y = ans;
%!      case 1
%!        y = kespar (args{:});
%!      otherwise
%!        [y, ~] = kespar (args{:});
%!    endswitch
%!  catch err
%!    msg = err.message;
%!  end_try_catch
%!endfunction

## The bits of every element, so that -0.0 differs from 0.0.
%!function b = bits (v)
%!  b = typecast (full (double (v(:))).', "uint64");
%!endfunction

## Runs rows of {name, nout, args, expected message} and returns what failed.
%!function failures = check_errors (tbl)
%!  failures = {};
%!  for i = 1:rows (tbl)
%!    [name, nout, args, want] = tbl{i, :};
%!    [~, msg] = call_kespar (nout, args);
%!    if (! strcmp (msg, ["kespar: " want]))
%!      failures{end+1} = sprintf ("%s: got \"%s\", expected \"kespar: %s\"", name, msg, want);
%!    endif
%!  endfor
%!endfunction

## Runs rows of {name, nout, args, expected result}: the result must be a real
## full 1-by-numel(x) double row with the expected bits (NaN wherever the
## expected entry is NaN), and the arguments must come back unchanged.
%!function failures = check_results (tbl)
%!  failures = {};
%!  for i = 1:rows (tbl)
%!    [name, nout, args, want] = tbl{i, :};
%!    before = cellfun (@(a) bits (a), args, "UniformOutput", false);
%!    [y, msg] = call_kespar (nout, args);
%!    nan_at = isnan (want);
%!    if (! isempty (msg))
%!      failures{end+1} = sprintf ("%s: raised \"%s\"", name, msg);
%!    elseif (! (isa (y, "double") && isreal (y) && ! issparse (y)
%!               && isequal (size (y), [1, numel(args{1})])))
%!      failures{end+1} = sprintf ("%s: result is %s, not a real 1-by-%d double row",
%!                                 name, mat2str (size (y)), numel (args{1}));
%!    elseif (! (isequal (bits (y(! nan_at)), bits (want(! nan_at)))
%!               && all (isnan (y(nan_at)))))
%!      failures{end+1} = sprintf ("%s: result %s, expected %s",
%!                                 name, mat2str (y, 17), mat2str (want, 17));
%!    elseif (! isequal (cellfun (@(a) bits (a), args, "UniformOutput", false), before))
%!      failures{end+1} = sprintf ("%s: changed its arguments", name);
%!    endif
%!  endfor
%!endfunction

## Fails with one line for each failed row.
%!function assert_none (failures)
%!  if (! isempty (failures))
%!    error ("%d rows failed:\n%s", numel (failures), strjoin (failures, "\n"));
%!  endif
%!endfunction

%!shared digits, kCount, kOutputs, kX, kWidth, kLength, kLambda, kNegative
%! digits = [3 1 4 1 5 9 2 6];
%! kCount = "There should be 3 input arguments.";
%! kOutputs = "Too many output arguments.";
%! kX = "x must be a vector (double, non-sparse).";
%! kWidth = "width must be an integer scalar.";
%! kLength = "width must be equal or smaller than signal length.";
%! kLambda = "lambda must be a double  scalar.";
%! kNegative = "lambda must be nonnegative.";

## The module, not its help file, is what runs, and the help is beside it.
%!test
%! [~, ~, ext] = fileparts (which ("kespar"));
%! assert (ext, ".mex");
%! assert (! isempty (strfind (evalc ("help kespar"), "y = kespar (x, width, lambda)")));

## Argument counts come first, then the output count.
%!test
%! rows = {
%!   "no_inputs",               1, {},                       kCount
%!   "two_inputs",              1, {digits, 8},              kCount
%!   "four_inputs",             1, {digits, 8, 1, 1},        kCount
%!   "two_inputs_two_outputs",  2, {digits, 8},              kCount
%!   "four_inputs_two_outputs", 2, {digits, 8, 1, 1},        kCount
%!   "two_outputs",             2, {digits, 8, 1},           kOutputs
%! };
%! assert_none (check_errors (rows));

## x: a real, full, double vector.
%!test
%! rows = {
%!   "x_0x0",           1, {[], 0, 1},                       kX
%!   "x_0x3",           1, {zeros(0, 3), 0, 1},              kX
%!   "x_2x3",           1, {magic(3)(1:2, :), 1, 1},         kX
%!   "x_three_dims",    1, {reshape(1:3, 1, 1, 3), 1, 1},    kX
%!   "x_single",        1, {single(digits), 8, 1},           kX
%!   "x_int32",         1, {int32(digits), 8, 1},            kX
%!   "x_logical",       1, {logical([1 0 1]), 3, 1},         kX
%!   "x_char",          1, {"abc", 3, 1},                    kX
%!   "x_cell",          1, {{1, 2}, 2, 1},                   kX
%!   "x_complex",       1, {digits + 2i, 8, 1},              kX
%!   "x_complex_zero",  1, {complex(digits, 0), 8, 1},       kX
%!   "x_sparse",        1, {sparse(digits), 8, 1},           kX
%! };
%! assert_none (check_errors (rows));

## width: a whole number within 32-bit integers, held in one double, at most n.
%!test
%! rows = {
%!   "width_fraction",    1, {digits, 2.5, 1},               kWidth
%!   "width_nan",         1, {digits, NaN, 1},               kWidth
%!   "width_inf",         1, {digits, Inf, 1},               kWidth
%!   "width_minus_inf",   1, {digits, -Inf, 1},              kWidth
%!   "width_1e10",        1, {digits, 1e10, 1},              kWidth
%!   "width_2e31",        1, {digits, 2147483648, 1},        kWidth
%!   "width_below_int32", 1, {digits, -2147483649, 1},       kWidth
%!   "width_two",         1, {digits, [1 2], 1},             kWidth
%!   "width_empty",       1, {digits, [], 1},                kWidth
%!   "width_int32",       1, {digits, int32(5), 1},          kWidth
%!   "width_single",      1, {digits, single(5), 1},         kWidth
%!   "width_logical",     1, {digits, true, 1},              kWidth
%!   "width_char",        1, {digits, "5", 1},               kWidth
%!   "width_cell",        1, {digits, {5}, 1},               kWidth
%!   "width_empty_cell",  1, {digits, {}, 1},                kWidth
%!   "width_struct",      1, {digits, struct(), 1},          kWidth
%!   "width_n_plus_1",    1, {digits, 9, 1},                 kLength
%!   "width_max_int32",   1, {digits, 2147483647, 1},        kLength
%!   "width_empty_x",     1, {zeros(1, 0), 1, 1},            kLength
%! };
%! assert_none (check_errors (rows));

## lambda: one double, not negative.
%!test
%! rows = {
%!   "lambda_empty",      1, {digits, 8, []},                kLambda
%!   "lambda_two",        1, {digits, 8, [1 2]},             kLambda
%!   "lambda_single",     1, {digits, 8, single(1)},         kLambda
%!   "lambda_int32",      1, {digits, 8, int32(1)},          kLambda
%!   "lambda_logical",    1, {digits, 8, true},              kLambda
%!   "lambda_cell",       1, {digits, 8, {1}},               kLambda
%!   "lambda_negative",   1, {digits, 8, -1},                kNegative
%!   "lambda_minus_inf",  1, {digits, 8, -Inf},              kNegative
%!   "lambda_tiny_neg",   1, {digits, 8, -realmin / 2^52},   kNegative
%! };
%! assert_none (check_errors (rows));

## Several bad arguments: the first failing check decides.
%!test
%! rows = {
%!   "two_inputs_bad_x",        2, {"abc", 2.5},             kCount
%!   "two_outputs_bad_x",       2, {magic(3), 1, 1},         kOutputs
%!   "bad_x_bad_width",         1, {single(digits), 2.5, 1}, kX
%!   "bad_x_negative_lambda",   1, {sparse(digits), 8, -1},  kX
%!   "bad_width_bad_lambda",    1, {digits, NaN, []},        kWidth
%!   "long_width_bad_lambda",   1, {digits, 9, []},          kLength
%!   "long_width_neg_lambda",   1, {digits, 9, -1},          kLength
%!   "bad_lambda_class_first",  1, {digits, 8, single(-1)},  kLambda
%! };
%! assert_none (check_errors (rows));

## Results: shapes, the tail past width, and values bit for bit.
%!test
%! u = 2^-52;
%! rows = {
%!   "zero_outputs",      0, {digits, 8, 1},                [2.5 2.5 2.5 2.5 5 7 4 5]
%!   "row",               1, {digits, 8, 1},                [2.5 2.5 2.5 2.5 5 7 4 5]
%!   "column",            1, {(1:5)', 5, 1},                [2 2 3 4 4]
%!   "range",             1, {1:5, 5, 1},                   [2 2 3 4 4]
%!   "x_1x0",             1, {zeros(1, 0), 0, 1},           zeros(1, 0)
%!   "x_0x1",             1, {zeros(0, 1), 0, 1},           zeros(1, 0)
%!   "x_1x0_negative",    1, {zeros(1, 0), -1, 1},          zeros(1, 0)
%!   "width_below_n",     1, {digits', 5, 1},               [2.5 2.5 2.5 2.5 4 0 0 0]
%!   "width_zero",        1, {digits, 0, 1},                zeros(1, 8)
%!   "width_minus_zero",  1, {digits, -0, 1},               zeros(1, 8)
%!   "width_negative",    1, {digits, -3, 1},               zeros(1, 8)
%!   "width_min_int32",   1, {digits, -2147483648, 1},      zeros(1, 8)
%!   "width_complex",     1, {digits, complex(3, 0), 1},    [2.5 2.5 3 0 0 0 0 0]
%!   "width_sparse",      1, {digits, sparse(3), 1},        [2.5 2.5 3 0 0 0 0 0]
%!   "lambda_complex",    1, {digits, 8, complex(1, 0)},    [2.5 2.5 2.5 2.5 5 7 4 5]
%!   "lambda_sparse",     1, {digits, 8, sparse(1)},        [2.5 2.5 2.5 2.5 5 7 4 5]
%!   "lambda_nan",        1, {digits, 5, NaN},              [NaN(1, 5) 0 0 0]
%!   "lambda_inf",        1, {digits, 8, Inf},              NaN(1, 8)
%!   "lambda_minus_zero", 1, {digits, 8, -0},               digits
%!   "lambda_zero",       1, {[0.1; -2.5; 1e300; 5e-324; -7], 5, 0}, [0.1 -2.5 1e300 5e-324 -7]
%!   "nan_sample",        1, {[0 0 10 10 0 0 NaN 5], 8, 1}, [0.5 0.5 9 9 NaN NaN NaN NaN]
%!   "plateau",           1, {[0 0 10 10 0 0], 6, 1},       [0.5 0.5 9 9 0.5 0.5]
%!   "single_tiny",       1, {1e-20, 1, 1},                 0
%!   "single_huge_lambda",1, {0.1, 1, 1e6},                 0.09999999997671694
%!   "constant",          1, {repmat(0.1, 20, 1), 20, 2},   repmat(0.09999999999999995, 1, 20)
%!   "mean_1e6",          1, {[0.3 2 1.7 -0.4 5 5.2 4.9 0], 8, 1e6}, repmat(2.3375000000232831, 1, 8)
%!   "mean_1e16",         1, {[0.3 2 1.7 -0.4 5 5.2 4.9 0], 8, 1e16}, repmat(1.5, 1, 8)
%!   "one_call",          1, {[0.3 2 1.7 -0.4 5 5.2 4.9 0], 5, 0.5}, ...
%!                           [0.80000000000000004 1.3500000000000001 1.3500000000000001 ...
%!                            0.59999999999999998 4.5 0 0 0]
%!   "crossed_right_end", 1, {1 + [3 1 0 2] * u, 4, 1.5 * u}, repmat(1 + 2 * u, 1, 4)
%!   "crossed_middle",    1, {1 + [1 -1 -1 0 -3] * u, 5, 1.5 * u}, ...
%!                           [repmat(0.99999999999999989, 1, 4) 0.99999999999999967]
%! };
%! assert_none (check_results (rows));

