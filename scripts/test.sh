#!/usr/bin/env bash
# Runs every test of the project, installing what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

need_packages cmake ninja-build g++ libgtest-dev libbenchmark-dev libgmp-dev python3
# GNU Octave: the Octave build of the module and its tests in Octave itself;
# make builds the Octave package when pkg install installs it; the package
# parallel spreads signals over processes in kespar's own tests.
need_packages octave octave-dev make octave-parallel

run_preset default
run_preset sanitize

# Habits: the tree builds without a warning, and its C++ is formatted as
# .clang-format says (a dry run, which fails on any change it would make).
echo "== warnings: build with -Wall -Wextra -Werror"
cmake --preset warnings --fresh >/dev/null
cmake --build --preset warnings -j "$(nproc)" >/dev/null
need_packages clang-format git
echo "== clang-format: check"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

# Plain CMake as a developer first runs it: Unix Makefiles and no build type
# (which must give Release), in a build folder whose path has a space.
echo "== plain make: configure, build and test"
plain="build/plain make"
cmake -S . -B "$plain" -G "Unix Makefiles" --fresh >/dev/null
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$plain/CMakeCache.txt"
cmake --build "$plain" -j "$(nproc)"
ctest --test-dir "$plain" -j "$(nproc)" --output-on-failure

# macOS: kespar.mexmaci64 and kespar.mexmaci cross-built, run through the
# Mach-O runner and inspected; lld-15 links the x86-64 bundle, lld-14 a test
# copy as it was linked before, lld-13's old linker the i386 bundle, which a
# 32-bit runner (g++-multilib) runs.
need_packages clang-14 lld-13 lld-14 lld-15 llvm-14 g++-multilib
run_preset macos

# kespar.mexw64, cross-built and run under Wine. wine64 alone runs console
# programs (no display); /usr/lib/wine/wine64 is called directly.
need_packages g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest wine64
run_preset windows

# arm64: the kernel's tests, the gateway table and the module checks,
# cross-built for Linux arm64 with clang-14 against Debian's arm64 cross
# libraries and run under qemu-aarch64 (not g++-aarch64-linux-gnu: it cannot
# be installed beside g++-multilib); and kespar.mexmaca64, linked by lld-15,
# inspected, its signature checked, and run there through the Mach-O runner.
need_packages clang-14 lld-14 lld-15 llvm-14 googletest qemu-user libc6-dev-arm64-cross \
    libstdc++-12-dev-arm64-cross
run_preset arm64

# The packages users install, both built by the one packaging command; the
# MATLAB archive unpacked and its modules run (the default preset's tests
# install the Octave package).
need_packages unzip
bash scripts/package.sh
bash tests/packages/matlab_archive.sh

# The benchmark is not a test; it is only built, so that it keeps building.
echo "== bench: build only"
cmake --preset bench >/dev/null
cmake --build --preset bench

# Robustness: the kernel on many threads under ThreadSanitizer, and a short
# run of each fuzz harness (both at once; scripts/fuzz.sh runs one for longer).
need_packages clang-14 libclang-rt-14-dev
run_preset tsan
echo "== fuzz: build and run each harness for 60 s"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
fuzz_ok=1
for h in kernel gateway; do
    fuzz_run "$h" 60 >"build/fuzz/$h.log" 2>&1 &
done
for h in kernel gateway; do
    wait -n || fuzz_ok=0
done
for h in kernel gateway; do
    echo "$h: $(grep -E '^Done [0-9]+ runs' "build/fuzz/$h.log" || echo 'did not finish')"
done
if [ "$fuzz_ok" -ne 1 ]; then
    tail -n 40 build/fuzz/kernel.log build/fuzz/gateway.log
    exit 1
fi

echo "== all tests passed"
