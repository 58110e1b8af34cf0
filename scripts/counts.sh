#!/usr/bin/env bash
# Instructions and mispredicted branches of the kernel against the first plain
# walk, counted by Valgrind's cachegrind (exact and repeatable, unlike timings
# on a shared machine), one call each per row; the kernel's count takes
# TV1D_denoise and its out-of-line functions (namespace tv1d):
#   bash scripts/counts.sh [--docs] [FAMILY:LAMBDA:N ...]
# Without rows it counts the noisy rows of the benchmark at n = 1e6. With
# --docs it also writes the table into docs/kernel.md.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

need_packages cmake ninja-build g++ libbenchmark-dev valgrind
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

docs=0
if [ "${1:-}" = --docs ]; then
    docs=1
    shift
fi
rows=("$@")
[ ${#rows[@]} -gt 0 ] || rows=(steps:1:1000000 steps:10:1000000 steps:100:1000000
    noise:0.1:1000000 noise:1:1000000 noise:10:1000000 walk:1:1000000 sine:10:1000000)
out=$(mktemp)
table=$(mktemp)
trap 'rm -f "$out" "$table"' EXIT
{
echo "| row | instructions, new / first | mispredicted branches, new / first |"
echo "|---|---:|---:|"
for row in "${rows[@]}"; do
    IFS=: read -r family lambda n <<<"$row"
    valgrind --tool=cachegrind --branch-sim=yes --cache-sim=no --cachegrind-out-file="$out" \
        build/bench/bench/kernel_counts "$family" "$lambda" "$n" 2>/dev/null
    # Every function (no threshold), counts only (no percentages, whose
    # blanks would shift the columns); a name may hold blanks too.
    cg_annotate --threshold=0 --show-percs=no "$out" | tr -d , | awk -v row="$family/lambda:$lambda/n:$n" '
        /:TV1D_denoise$/ || /:tv1d::/ { ir += $1; bcm += $3 }
        /:TV1D_reference$/ { irRef = $1; bcmRef = $3 }
        END { printf "| %s | %.3f | %.3f |\n", row, ir / irRef, bcm / bcmRef }'
done
} | tee "$table"
if [ "$docs" -eq 1 ]; then
    write_docs_block docs/kernel.md counts <"$table"
fi
