#!/usr/bin/env bash
# A small mutation pass over the kernel's skip and crossed-bounds code: each
# mutant is one change to one file of the kernel (a flipped comparison, a
# dropped term, a changed constant), built into the kernel tests, the exact
# walk's test and the worst case's test in a copy of the sources, and the
# script prints the tests that catch it, or "survived". Not part of the test
# command (some 20 seconds a mutant):
#   bash scripts/mutants.sh [NAME ...]    # all mutants, or the ones named
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

need_packages cmake ninja-build g++ libgtest-dev libgmp-dev

# NAME<TAB>FILE<TAB>TEXT<TAB>REPLACEMENT, FILE under kernel/; \n in TEXT and
# REPLACEMENT stands for a line break. TEXT must occur exactly once in FILE. The tests' builds with a
# weaker margin share every change but their margin's own (the margins are
# changed where the product sets its own).
mutants=$(cat <<'EOF'
margin-0	TV1D_walk.h	double skipMargin = 5.684341886080802e-14;	double skipMargin = 0.0;
margin-2^-60	TV1D_walk.h	double skipMargin = 5.684341886080802e-14;	double skipMargin = 8.673617379884035e-19;
margin-2^-58	TV1D_walk.h	double skipMargin = 5.684341886080802e-14;	double skipMargin = 3.469446951953614e-18;
margin-2^-56	TV1D_walk.h	double skipMargin = 5.684341886080802e-14;	double skipMargin = 1.3877787807814457e-17;
margin-not-growing	TV1D_skip.h	margin = margin + delta;	margin = delta;
margin-not-times-count-up	TV1D_skip.h	sum + margin * count;	sum + margin;
margin-not-times-count-down	TV1D_skip.h	sum - margin * count;	sum - margin;
margin-sign-up	TV1D_skip.h	sum + margin * count;	sum - margin * count;
test-strict-up	TV1D_skip.h	w * count >= sum	w * count > sum
test-strict-down	TV1D_skip.h	w * count <= sum	w * count < sum
m-cap-times-16	TV1D_skip.h	const double cap = 4 *	const double cap = 64 *
m-cap-without-4	TV1D_skip.h	const double cap = 4 *	const double cap = 1 *
m-cap-without-abs	TV1D_skip.h	(o.level < 0 ? -o.level : o.level) + lambda	o.level + lambda
m-without-lambda	TV1D_skip.h	const double m = cap + lambda;	const double m = cap;
range-top-dropped	TV1D_skip.h	(!(m <= k2p900 && m >= k2m900)) /*	(!(m >= k2m900)) /*
range-bottom-dropped	TV1D_skip.h	(!(m <= k2p900 && m >= k2m900)) /*	(!(m <= k2p900)) /*
count-starts-at-2	TV1D_skip.h	double count = 1;	double count = 2;
sum-starts-at-jumping-level	TV1D_skip.h	double sum = o.level;	double sum = s.level;
no-replay	TV1D_skip.h	if (!jumps || P::checking)	if (P::checking)
jump-in-skip-at-end	TV1D_skip.h	if (beyond<d>(slack, end<d>())) {	if (reaches<d>(slack, end<d>())) {
after-jump-slack	TV1D_skip.h	o.level = input[pos + 1];\n        o.slack = end<d>();	o.level = input[pos + 1];\n        o.slack = end<e>();
after-jump-level	TV1D_skip.h	o.level = input[pos + 1];\n        o.slack	o.level = input[pos];\n        o.slack
skip-after-any-scan	TV1D_walk.h	const int32_t kLongScan = 16;	const int32_t kLongScan = 0;
skip-wait-max-1	TV1D_shortcut.h	const int32_t kWaitMax = 1024;	const int32_t kWaitMax = 1;
skip-backoff-kept	TV1D_skip.h	o.backoff = 1;	o.backoff = o.backoff;
skip-at-last-sample	TV1D_walk.h	stretch<d>();\n            if (pos == width - 1)\n                return true;	stretch<d>();
crossed-strict	TV1D_walk.h	high.level <= low.level; /*	high.level < low.level; /*
crossed-never	TV1D_walk.h	high.level <= low.level; /*	false; /*
crossed-level-lambda	TV1D_walk.h	\n                o.level = twoLambda + s.level;	\n                o.level = lambda + s.level;
crossed-slack-flipped	TV1D_walk.h	o.level = s.level - twoLambda;\n            o.slack = end<d>();	o.level = s.level - twoLambda;\n            o.slack = end<flip(d)>();
crossed-mark-kept	TV1D_walk.h	\n            o.mark = segStart;	\n
end-low-at-zero	TV1D_walk.h	if (beyond<kDown>(low.slack, 0)) {	if (reaches<kDown>(low.slack, 0)) {
EOF
)

work=build/mutants
rm -rf "$work/src"
mkdir -p "$work/src"
tar --exclude=./build -cf - . | tar -xf - -C "$work/src"
rm -rf "$work/original"
cp -R kernel "$work/original"
cd "$work/src"
cmake --preset default >/dev/null

tests=(kernel_tests exact_walk_test worst_case_test)
echo "| mutant | caught by |"
echo "|---|---|"
while IFS=$'\t' read -r name file text replacement; do
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
        continue
    fi
    rm -rf kernel && cp -R ../original kernel
    applied=$(TEXT=$text REPLACEMENT=$replacement perl -0777 -i -pe '
        BEGIN { ($t, $r) = map { s/\\n/\n/g; $_ } ($ENV{TEXT}, $ENV{REPLACEMENT}) }
        $n = () = /\Q$t\E/g;
        s/\Q$t\E/$r/ if $n == 1;
        END { print STDERR $n }' "kernel/$file" 2>&1)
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
rm -rf kernel && cp -R ../original kernel
