#!/usr/bin/env bash
# Longer runs of the seeded tests that take a budget; not part of the test
# command. The skip margin's adversary (tests/margin_adversary.h), TRIALS
# trials against the weak builds and the product (default 100000, some
# 2 minutes; the test command runs 300):
#   bash scripts/stress.sh [TRIALS]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

need_packages cmake ninja-build g++ libgtest-dev libgmp-dev
cmake --preset default >/dev/null
cmake --build --preset default --target kernel_tests
KESPAR_MARGIN_TRIALS=${1:-100000} build/default/tests/kernel_tests --gtest_filter='KernelMargin.Adversary*'
