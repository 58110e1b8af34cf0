#!/usr/bin/env bash
# Builds the fuzz harnesses and runs one of them for a while:
#   scripts/fuzz.sh [--docs] kernel|gateway SECONDS [libFuzzer options, e.g. -fork=3]
# With --docs the run's counts (executions, findings, and for the kernel
# harness how often the bounds crossed) are written into docs/verification.md.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

docs=0
if [ "${1:-}" = --docs ]; then
    docs=1
    shift
fi
need_packages cmake ninja-build clang-14 libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
if [ "$docs" -eq 0 ]; then
    fuzz_run "$@"
    exit
fi

harness=$1
log=build/fuzz/$harness-docs.log
export KESPAR_FUZZ_COUNTS=$PWD/build/fuzz/$harness-counts.txt
rm -f "$KESPAR_FUZZ_COUNTS"
touch "$log.start"
status=0
fuzz_run "$@" 2>&1 | tee "$log" || status=$?
# libFuzzer's last status line "#N ..." counts the executions, with or without -fork.
runs=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
findings=$(find build/fuzz/findings -name "$harness-*" -newer "$log.start" 2>/dev/null | wc -l)
{
    echo "| run | executions | findings |"
    echo "|---|---:|---:|"
    echo "| \`bash scripts/fuzz.sh --docs $(shell_words "$@")\` | ${runs:-none} | $findings |"
    if [ -s "$KESPAR_FUZZ_COUNTS" ]; then
        echo
        awk '{ for (i = 1; i < NF; i += 2) { sum[$i] += $(i + 1); if (NR == 1) key[++n] = $i } }
            END { line = "|"; rule = "|"; values = "|"
                  for (i = 1; i <= n; i++) { line = line " " key[i] " |"; rule = rule "---:|"; values = values " " sum[key[i]] " |" }
                  print line; print rule; print values }' "$KESPAR_FUZZ_COUNTS"
    fi
} | write_docs_block docs/verification.md "fuzz_$harness"
exit "$status"
