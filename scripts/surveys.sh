#!/usr/bin/env bash
# Runs the walk's two surveys and writes their tables into docs/verification.md:
#   bash scripts/surveys.sh
# steps_survey: steps per sample on signals near the quadratic worst case
# (a second); crossed_survey: how often the bounds cross or level under
# rounding, and how far those walks end from the exact minimiser (half a
# minute).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

need_packages cmake ninja-build g++ libgtest-dev libgmp-dev
cmake --preset default >/dev/null
cmake --build --preset default --target steps_survey crossed_survey >/dev/null
for survey in steps_survey crossed_survey; do
    { echo '```text'; "build/default/tests/$survey"; echo '```'; } |
        write_docs_block docs/verification.md "$survey"
done
