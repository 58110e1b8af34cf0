#!/usr/bin/env bash
# Runs every test of the project, installing what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

need_packages cmake ninja-build g++ libgtest-dev libbenchmark-dev
# GNU Octave: the Octave build of the module and its tests in Octave itself.
need_packages octave octave-dev

run_preset default
run_preset sanitize

# macOS: kespar.mexmaci64 cross-built and inspected, the i386 objects inspected.
need_packages clang-14 lld-14 llvm-14
run_preset macos

# kespar.mexw64, cross-built and run under Wine. wine64 alone runs console
# programs (no display); /usr/lib/wine/wine64 is called directly.
need_packages g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest wine64
run_preset windows

# The benchmark is not a test; it is only built, so that it keeps building.
echo "== bench: build only"
cmake --preset bench >/dev/null
cmake --build --preset bench

echo "== all tests passed"
