#!/usr/bin/env bash
# Runs every test of the project, installing what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

need_packages cmake ninja-build g++ libgtest-dev libbenchmark-dev

run_preset default
run_preset sanitize

# The benchmark is not a test; it is only built, so that it keeps building.
echo "== bench: build only"
cmake --preset bench >/dev/null
cmake --build --preset bench

echo "== all tests passed"
