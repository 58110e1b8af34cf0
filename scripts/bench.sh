#!/usr/bin/env bash
# Builds and runs the kernel benchmark, pinned to one core.
#   bash scripts/bench.sh [COMPILER] [benchmark options...]
# COMPILER is a C++ compiler command (default g++; e.g. clang++-14); the build
# goes to build/bench-COMPILER. KESPAR_BENCH_CPU picks the core (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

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
exec taskset -c "${KESPAR_BENCH_CPU:-2}" "$dir/bench/kernel_bench" "$@"
