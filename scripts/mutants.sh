#!/usr/bin/env bash
# A small mutation pass over the kernel's skip and crossed-bounds code: each
# mutant is one change to the walk, kernel/TV1D_walk.h (a flipped comparison, a
# dropped term, a changed constant), built into the kernel tests, the exact
# walk's test and the worst case's test in a copy of the sources, and the
# script prints the tests that catch it, or "survived". Not part of the test
# command (some 20 seconds a mutant):
#   bash scripts/mutants.sh [NAME ...]    # all mutants, or the ones named
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

need_packages cmake ninja-build g++ libgtest-dev libgmp-dev

# NAME<TAB>TEXT<TAB>REPLACEMENT; \n in TEXT and REPLACEMENT stands for a line
# break. TEXT must occur exactly once in the kernel. The tests' builds with a
# weaker margin share every change but their margin's own (the margins are
# changed where the product sets its own).
mutants=$(cat <<'EOF'
margin-0	double skipMargin = k2m44;	double skipMargin = 0.0;
margin-2^-60	double skipMargin = k2m44;	double skipMargin = 8.673617379884035e-19;
margin-2^-58	double skipMargin = k2m44;	double skipMargin = 3.469446951953614e-18;
margin-2^-56	double skipMargin = k2m44;	double skipMargin = 1.3877787807814457e-17;
margin-not-growing	margin = margin + delta;	margin = delta;
margin-not-times-count-up	sum + margin * count;	sum + margin;
margin-not-times-count-down	sum - margin * count;	sum - margin;
margin-sign-up	sum + margin * count;	sum - margin * count;
test-strict-up	w * count >= sum	w * count > sum
test-strict-down	w * count <= sum	w * count < sum
m-cap-times-16	const double cap = 4 *	const double cap = 64 *
m-cap-without-4	const double cap = 4 *	const double cap = 1 *
m-cap-without-abs	(o.level < 0 ? -o.level : o.level) + lambda	o.level + lambda
m-without-lambda	const double m = cap + lambda;	const double m = cap;
range-top-dropped	(!(m <= k2p900 && m >= k2m900)) /*	(!(m >= k2m900)) /*
range-bottom-dropped	(!(m <= k2p900 && m >= k2m900)) /*	(!(m <= k2p900)) /*
count-starts-at-2	double count = 1;	double count = 2;
sum-starts-at-jumping-level	double sum = o.level;	double sum = s.level;
no-replay	if (!jumps || P::checking)	if (P::checking)
jump-in-skip-at-end	if (beyond<d>(slack, end<d>())) {	if (reaches<d>(slack, end<d>())) {
after-jump-slack	o.level = input[pos + 1];\n            o.slack = end<d>();	o.level = input[pos + 1];\n            o.slack = end<e>();
after-jump-level	o.level = input[pos + 1];\n            o.slack	o.level = input[pos];\n            o.slack
skip-after-any-scan	const int32_t kSkipScan = 16;	const int32_t kSkipScan = 0;
skip-wait-max-1	const int32_t kSkipWaitMax = 1024;	const int32_t kSkipWaitMax = 1;
skip-backoff-kept	o.backoff = 1;	o.backoff = o.backoff;
skip-at-last-sample	stretch<d>();\n        if (pos == width - 1)\n            return true;	stretch<d>();
crossed-strict	high.level <= low.level; /*	high.level < low.level; /*
crossed-never	high.level <= low.level; /*	false; /*
crossed-level-lambda	\n                o.level = twoLambda + s.level;	\n                o.level = lambda + s.level;
crossed-slack-flipped	o.level = s.level - twoLambda;\n            o.slack = end<d>();	o.level = s.level - twoLambda;\n            o.slack = end<flip(d)>();
crossed-mark-kept	if (crossed) { /* the rest afresh, as after a jump in direction d */\n            o.mark = segStart;	if (crossed) { /* the rest afresh, as after a jump in direction d */
end-low-at-zero	if (beyond<kDown>(low.slack, 0)) {	if (reaches<kDown>(low.slack, 0)) {
EOF
)

work=build/mutants
rm -rf "$work/src"
mkdir -p "$work/src"
tar --exclude=./build -cf - . | tar -xf - -C "$work/src"
cp kernel/TV1D_walk.h "$work/original.h"
cd "$work/src"
cmake --preset default >/dev/null

tests=(kernel_tests exact_walk_test worst_case_test)
echo "| mutant | caught by |"
echo "|---|---|"
while IFS=$'\t' read -r name text replacement; do
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
        continue
    fi
    cp ../original.h kernel/TV1D_walk.h
    applied=$(TEXT=$text REPLACEMENT=$replacement perl -0777 -i -pe '
        BEGIN { ($t, $r) = map { s/\\n/\n/g; $_ } ($ENV{TEXT}, $ENV{REPLACEMENT}) }
        $n = () = /\Q$t\E/g;
        s/\Q$t\E/$r/ if $n == 1;
        END { print STDERR $n }' kernel/TV1D_walk.h 2>&1)
    if [ "$applied" != 1 ]; then
        echo "| $name | does not apply ($applied matches) |"
        continue
    fi
    if ! cmake --build --preset default --target "${tests[@]}" >../build.log 2>&1; then
        echo "| $name | does not build |"
        continue
    fi
    caught=()
    for t in "${tests[@]}"; do
        out=$(build/default/tests/$t 2>&1) || true
        while read -r failed; do
            caught+=("$failed")
        done < <(grep -oE '^\[  FAILED  \] [A-Za-z0-9_]+\.[A-Za-z0-9_]+' <<<"$out" | sed 's/.*\] //' | sort -u)
        if ! grep -qE '^\[==========\] [0-9]+ tests? from' <<<"$out"; then
            caught+=("$t did not finish")
        fi
    done
    if [ ${#caught[@]} -eq 0 ]; then
        echo "| $name | survived |"
    else
        echo "| $name | ${caught[*]} |"
    fi
done <<<"$mutants"
cp ../original.h kernel/TV1D_walk.h
