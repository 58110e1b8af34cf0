#!/usr/bin/env bash
# Builds the fuzz harnesses and runs one of them for a while:
#   scripts/fuzz.sh kernel|gateway SECONDS [libFuzzer options, e.g. -jobs=3 -workers=3]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

need_packages cmake ninja-build clang-14 libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
fuzz_run "$@"
