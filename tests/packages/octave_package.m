## The Octave package as a user meets it, installed from the tarball that the
## build made into a throwaway prefix and package list under WORK, so that the
## user's own packages are untouched:
##   octave-cli --norc --no-history octave_package.m TARBALL VERSION WORK
## installs, describes, loads, reads the help, runs demo kespar and test
## kespar, calls kespar, runs pkg test and uninstalls, and checks that
## nothing is left behind; with a fourth argument
## "broken", installs a copy whose src/ cannot build, which must fail with
## Octave's error and install nothing.
args = argv ();
[tarball, version, work] = args{1:3};
broken = numel (args) > 3 && strcmp (args{4}, "broken");

## The package's tests spread signals over processes with parcellfun: the
## package parallel is loaded from the machine's own list before the lists
## are replaced.
pkg load parallel

confirm_recursive_rmdir (false);
if (exist (work, "dir"))
  rmdir (work, "s");
endif
mkdir (work);
cd (work);
## Octave's tar hands the absolute path of its output to a shell, split at
## spaces: the tarball is copied here, and every path is relative to this
## folder.
copyfile (tarball, "kespar.tar.gz");
tarball = "kespar.tar.gz";
prefix = fullfile (work, "prefix");
archprefix = fullfile (work, "arch");
pkg ("prefix", prefix, archprefix);
pkg ("local_list", fullfile (work, "local_list"));
pkg ("global_list", fullfile (work, "global_list"));

## Fails unless no package is listed and no file is left under the prefixes.
function assert_nothing_installed (prefix, archprefix)
  assert (isempty (pkg ("list")), "a package is still listed");
  [~, left] = system (sprintf ("find '%s' '%s' -mindepth 1 2>/dev/null", prefix, archprefix));
  assert (isempty (left), "left behind:\n%s", left);
endfunction

if (broken)
  ## The same package with a gateway that does not compile.
  untar (tarball, "copy");
  top = fullfile ("copy", ["kespar-" version]);
  fid = fopen (fullfile (top, "src", "kespar.cpp"), "a");
  fputs (fid, "\nthis line is not C++\n");
  fclose (fid);
  [status, out] = system (["tar cf broken.tar -C copy kespar-" version]);
  assert (status, 0, out);
  msg = "";
  try
    pkg ("install", "-local", "broken.tar");
  catch err
    msg = err.message;
  end_try_catch
  assert (msg, "pkg: error running 'make' for the kespar package");
  assert_nothing_installed (prefix, archprefix);
  exit (0);
endif

pkg ("install", "-local", tarball);
info = pkg ("list");
assert (numel (info), 1);
assert (info{1}.name, "kespar");
assert (info{1}.version, version);

## pkg describe prints DESCRIPTION, and fails without its Depends: line.
text = evalc ("pkg describe kespar");
assert (! isempty (strfind (text, "Package name:\n\tkespar")), "pkg describe kespar:\n%s", text);
desc = pkg ("describe", "kespar");
assert (isempty (strfind (lower (desc{1}.description), "exact")));

## Each M-file is installed once.
[~, files] = system (sprintf ("find '%s' '%s' -name '*.m' -not -path '*/kespar-*/tests/*' -printf '%%f\n' | sort",
                              prefix, archprefix));
assert (files, "kespar.m\nkespar_demo.m\n");

pkg load kespar
[dir, ~, ext] = fileparts (which ("kespar"));
assert (ext, ".mex");
assert (strncmp (dir, archprefix, numel (archprefix)), "kespar runs from %s", dir);
text = evalc ("help kespar");
assert (! isempty (strfind (text, "y = kespar (x, width, lambda)")),
        "help kespar does not show the usage line:\n%s", text);
for word = {"denoise", "total variation", "piecewise constant"}
  assert (! isempty (strfind (evalc (["lookfor '" word{1} "'"]), "kespar ")),
          "lookfor %s does not find kespar", word{1});
endfor

## demo kespar runs its demo; test kespar the tests in kespar.m, the
## parcellfun one among them.
report = evalc ("demo kespar");
assert (! isempty (strfind (report, "kespar example 1:")) && isempty (strfind (report, "failed")),
        "demo kespar:\n%s", report);
[n, m] = test ("kespar", "quiet", stdout);
assert (n == m && m >= 3, "test kespar: %d of %d passed", n, m);
assert (typecast (kespar ([0 0 10 10 0 0], 6, 1), "uint64"),
        typecast ([0.5 0.5 9 9 0.5 0.5], "uint64"));

## pkg test reports its counts and does not return them.
report = evalc ("pkg test kespar");
passed = str2double (regexp (report, '^\s*PASS\s+(\d+)', "tokens", "once", "lineanchors"));
failed = str2double (regexp (report, '^\s*FAIL\s+(\d+)', "tokens", "once", "lineanchors"));
assert (passed > 0 && failed == 0, "pkg test kespar:\n%s", report);
printf ("pkg test kespar: %d passed\n", passed);

pkg unload kespar
pkg ("uninstall", "-local", "kespar");
assert (isempty (which ("kespar")), "kespar is still on the path");
assert_nothing_installed (prefix, archprefix);
