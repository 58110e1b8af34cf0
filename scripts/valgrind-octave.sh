#!/usr/bin/env bash
# Builds kespar for Octave into a scratch directory and runs a script of calls
# (every refusal, and results for odd inputs: empty, NaN, infinities, huge and
# negative widths, negative lambda, bounds that cross under rounding) in Octave
# under Valgrind's memcheck. Fails when a call gives a wrong result or when
# memcheck reports an invalid access or a use of undefined memory inside the
# module; then the project's Octave tests the same way. Slow (Octave under
# Valgrind); not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

need_packages octave octave-dev valgrind
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkoctfile --mex -ffp-contract=off -g -O2 -o "$dir/kespar.mex" \
    gateway/kespar.cpp kernel/TV1D_denoise.cpp -Ikernel >/dev/null
cp matlab/kespar.m "$dir/" # the help text, beside the module as a user has it
cat >"$dir/calls.m" <<'OCTAVE'
% Calls of kespar covering every refusal and the odd inputs, each checked.
failures = 0;
function f = expect_error(f, msg, varargin)
  try
    kespar(varargin{:});
    printf('no error, expected: %s\n', msg); f = f + 1;
  catch e
    if !strcmp(e.message, ['kespar: ' msg]) && !strcmp(e.message, msg)
      printf('got "%s", expected "%s"\n', e.message, msg); f = f + 1;
    end
  end
end
function f = expect_value(f, want, varargin)
  y = kespar(varargin{:});
  if !isequal(size(y), size(want)) || !isequaln(y, want)
    printf('wrong result: %s\n', mat2str(y)); f = f + 1;
  end
end
count = 'There should be 3 input arguments.';
outs = 'Too many output arguments.';
xmsg = 'x must be a vector (double, non-sparse).';
wmsg = 'width must be an integer scalar.';
lenmsg = 'width must be equal or smaller than signal length.';
lmsg = 'lambda must be a double  scalar.';
negmsg = 'lambda must be nonnegative.';
failures = expect_error(failures, count, 1, 1);
failures = expect_error(failures, count, 1, 1, 1, 1);
try
  [a, b] = kespar(1, 1, 1); printf('two outputs accepted\n'); failures++;
catch e
  failures += !strcmp(e.message, ['kespar: ' outs]);
end
for x = {zeros(0, 0), ones(2, 3), ones(2, 2, 2), single([1 2]), int32([1 2]), [1i 2], sparse([1 2]), {1}, 'ab'}
  failures = expect_error(failures, xmsg, x{1}, 1, 1);
end
for w = {2.5, NaN, Inf, -Inf, 1e10, 2^31, -2^31 - 1, [1 2], [], int32(1), true, 'a', {1}}
  failures = expect_error(failures, wmsg, [1 2 3], w{1}, 1);
end
failures = expect_error(failures, lenmsg, [1 2 3], 4, 1);
failures = expect_error(failures, lenmsg, [1 2 3], 2147483647, []);
for l = {[], [1 2], single(1), int32(1), 'a', {1}}
  failures = expect_error(failures, lmsg, [1 2 3], 3, l{1});
end
failures = expect_error(failures, negmsg, [1 2 3], 3, -1);
failures = expect_error(failures, negmsg, [1 2 3], 3, -Inf);
failures = expect_value(failures, [0.5 0.5 9 9 0.5 0.5], [0 0 10 10 0 0], 6, 1);
failures = expect_value(failures, [2 2 3 4 4], [1; 2; 3; 4; 5], 5, 1);
failures = expect_value(failures, [2.5 2.5 2.5 2.5 4 0 0 0], [3 1 4 1 5 9 2 6], 5, 1);
failures = expect_value(failures, zeros(1, 0), zeros(1, 0), 0, 1);
failures = expect_value(failures, zeros(1, 0), zeros(0, 1), -3, 1);
failures = expect_value(failures, zeros(1, 4), [1 2 3 4], -2^31, 1);
failures = expect_value(failures, zeros(1, 4), [1 2 3 4], -0, 1);
failures = expect_value(failures, [NaN NaN NaN 0], [1 2 3 4], 3, NaN);
failures = expect_value(failures, [NaN NaN NaN NaN], [1 2 3 4], 4, Inf);
failures = expect_value(failures, [1 NaN NaN NaN], [1 2 NaN 4], 4, 0);
failures = expect_value(failures, [0.25 0.25 NaN NaN NaN NaN], [0 0 10 NaN 5 5], 6, 0.5);
u = 2^-52;
failures = expect_value(failures, [1 + 2*u, 1 + u, 1 + u, 1 + u], [1 + 3*u, 1 + u, 1, 1 + 2*u], 4, 1.5*u);
failures = expect_value(failures, [1 - u/2, 1 - u, 1 - u, 1 - u, 1 - u], [1 + u, 1 - u, 1 - u, 1, 1 - 3*u], 5, 1.5*u);
x = sin((1:5000) / 300) + 0.1 * cos((1:5000) * 7.3);
y = kespar(x, 4000, 0.3);
failures += !(numel(y) == 5000 && all(y(4001:end) == 0) && all(isfinite(y(1:4000))));
kespar(x, 5000, 1e300);
kespar([Inf -Inf Inf Inf realmax -realmax], 6, 0);
printf('%d failures\n', failures);
exit(failures != 0);
OCTAVE

# Runs Octave command $2 under memcheck into log $1; a failed run sets status.
status=0
under_memcheck() {
    valgrind --tool=memcheck --num-callers=40 --log-file="$1" \
        octave-cli --norc --no-history --no-gui -q --path "$dir" --eval "$2" || status=1
}
# The calls above, then the project's Octave test file.
under_memcheck "$dir/calls.log" "run('$dir/calls.m')"
under_memcheck "$dir/suite.log" \
    "[n, m] = test ('$PWD/package/octave/test_kespar.m', 'quiet', stdout); printf ('%d of %d passed\\n', n, m); exit (m == 0 || n != m)"

# memcheck's reports, without their pid prefix, are blocks separated by blank
# lines; pick the errors whose stack passes through the module.
cat "$dir/calls.log" "$dir/suite.log" | sed 's/^==[0-9]*== \{0,1\}//' |
    awk -v RS= '/^(Invalid|Conditional jump|Use of uninitialised|Syscall param)/ &&
                /kespar\.mex|TV1D_denoise|mexFunction/ { print; print "" }' >"$dir/inside.log"
inside=$(grep -cE '^(Invalid|Conditional jump|Use of uninitialised|Syscall param)' "$dir/inside.log" || true)
for log in calls suite; do
    grep 'ERROR SUMMARY' "$dir/$log.log" | sed "s/^==[0-9]*== /memcheck, $log, whole process: /"
done
echo "memcheck errors inside the module: $inside"
if [ "$inside" -ne 0 ]; then
    cat "$dir/inside.log"
    exit 1
fi
exit "$status"
