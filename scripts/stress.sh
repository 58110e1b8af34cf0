#!/usr/bin/env bash
# Longer runs of the seeded tests that take a budget; not part of the test
# command. TRIALS (default 100000) for each of: the skip margin's adversary
# (tests/support/margin_adversary.h) against the weak builds and the product (some
# 2 minutes; the test command runs 300), and the near ties of monotone
# stretches (tests/kernel/kernel_monotone_test.cpp) through the product, the checked
# and the counted build against the plain walk (some 75 seconds; the test
# command runs 3000), and as many right-end passes of monotone stretches
# the same way (some 40 seconds; the test command runs 12000); and the
# passages' edge sets and the inputs made against their bounds
# (tests/kernel/kernel_passage_test.cpp), TRIALS/100 cases of each set (the
# test command runs 100: about 14 s for each 100):
#   bash scripts/stress.sh [TRIALS]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

need_packages cmake ninja-build g++ libgtest-dev libgmp-dev
cmake --preset default >/dev/null
cmake --build --preset default --target kernel_tests
KESPAR_MARGIN_TRIALS=${1:-100000} build/default/tests/kernel_tests --gtest_filter='KernelMargin.Adversary*'
KESPAR_MONOTONE_TRIALS=${1:-100000} build/default/tests/kernel_tests \
    --gtest_filter='KernelMonotone.SameBitsAsThePlainWalkAtNearTies'
KESPAR_TAIL_TRIALS=${1:-100000} build/default/tests/kernel_tests \
    --gtest_filter='KernelMonotone.SameBitsAsThePlainWalkAtTheRightEnd'
KESPAR_PASSAGE_TRIALS=$(( ${1:-100000} / 100 )) build/default/tests/kernel_tests \
    --gtest_filter='KernelPassage.SameBitsAsThePlainWalkAtTheEdges:KernelPassage.WeakenedBoundsAreCaught'
