#!/usr/bin/env bash
# Runs Windows programs of the cross build under Wine, without a display and
# without input.
#   wine.sh start       create the prefix if needed and keep a wineserver up
#   wine.sh run PROG..  run PROG, with Wine's CRLF line ends turned into LF
#   wine.sh stop        end the wineserver and everything running in the prefix
# The prefix is $WINEPREFIX (ctest sets it inside the build folder).
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix}"
export WINEPREFIX
export WINEDEBUG=-all
# No Mono or Gecko: a console program needs neither, and a fresh prefix would
# otherwise offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

case "${1:-}" in
start)
    mkdir -p "$WINEPREFIX"
    # -p: stay up when the last program ends, so that each test does not wait
    # for a server to start and to let go of its output pipe.
    # The server keeps the descriptors it starts with: none of the caller's.
    # One left running by an interrupted run refuses to start a second, and
    # serves this run as well.
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
    # The first program in a new prefix sets the prefix up (a few seconds).
    "$WINE" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1
    ;;
run)
    shift
    # pipefail: the program's exit status comes through the filter.
    "$WINE" "$@" </dev/null 2>&1 | tr -d '\r'
    ;;
stop)
    "$WINESERVER" -k || true
    ;;
*)
    echo "usage: $0 start | run PROGRAM [ARGS...] | stop" >&2
    exit 2
    ;;
esac
