#!/usr/bin/env bash
# Builds kespar and denoises a generated signal with it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

need_packages cmake ninja-build g++ libgtest-dev
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
build/default/tests/kernel_tests --gtest_brief=1
