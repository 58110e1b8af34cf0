#!/usr/bin/env bash
# Builds and runs the kernel benchmark, pinned to one core.
#   bash scripts/bench.sh [--docs] [COMPILER] [benchmark options...]
# COMPILER is a C++ compiler command (default g++; e.g. clang++-14); the build
# goes to build/bench-COMPILER. KESPAR_BENCH_CPU picks the core (default 2).
# With --docs the closing table of the kernel against the first walk is also
# written into docs/kernel.md, under the command that made it.
#
# Rows named trend/ (noisy slow trends: ramps, a slow sine, a random walk, a
# decay and a daily cycle with noise, a ramp on a large offset, the walk's
# worst case with noise; the kernel alone) are left out unless the filter
# names them, that is holds "trend". They bring white noise with lambda 1 at
# each length, and a closing table gives each row's time per sample over that
# noise's at the same n in the same run (about 3 min):
#   KESPAR_BENCH_CPU=5 bash scripts/bench.sh --benchmark_filter='^trend/'
# The rows whose calls took a second or more before the passages run once per
# repetition and carry "/iterations:1" in their names, so match a length with
# 'n:100000(/|$)'. docs/kernel.md ("Noisy slow trends") describes the rows and
# has their figures.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

docs=0
if [ "${1:-}" = --docs ]; then
    docs=1
    shift
fi
compiler=g++
if [ $# -gt 0 ] && [[ $1 != -* ]]; then
    compiler=$1
    shift
fi
need_packages cmake ninja-build g++ libbenchmark-dev
[ "$compiler" = clang++-14 ] && need_packages clang-14

dir=build/bench-$compiler
cmake --preset bench -B "$dir" -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$dir"
if [ "$docs" -eq 0 ]; then
    exec taskset -c "${KESPAR_BENCH_CPU:-2}" "$dir/bench/kernel_bench" "$@"
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
taskset -c "${KESPAR_BENCH_CPU:-2}" "$dir/bench/kernel_bench" "$@" | tee "$log"
{
    echo "\`KESPAR_BENCH_CPU=${KESPAR_BENCH_CPU:-2} bash scripts/bench.sh --docs $(shell_words "$compiler" "$@")\`:"
    echo
    sed -n '/^| row | steps\/sample | first \/ new/,$p' "$log"
} | write_docs_block docs/kernel.md bench
