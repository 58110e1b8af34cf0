#!/usr/bin/env bash
# The main job: builds kespar.mex for GNU Octave and runs the demo in Octave,
# which denoises a noisy signal, prints a summary and writes docs/kespar_demo.png.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

need_packages cmake ninja-build g++ octave octave-dev gnuplot-nox fonts-freefont-otf
cmake --preset demo >/dev/null
cmake --build --preset demo >/dev/null
# build/demo/matlab holds the module beside its help; it comes first on the path.
octave-cli --norc --no-history --path build/demo/matlab \
    --eval "addpath ('matlab', '-end'); kespar_demo ('docs/kespar_demo.png')"
