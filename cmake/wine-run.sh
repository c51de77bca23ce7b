#!/bin/sh
# Runs a Windows program under Wine in the build tree's own prefix.
# Usage: wine-run.sh PREFIX PROGRAM [ARGS...]
#
# The program's streams go through files, printed when it ends: helper
# processes that Wine starts on the way (services, the desktop) inherit them
# and outlive the program, and a pipe they hold would keep the caller (ctest,
# a script reading the output) waiting for them.
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 125
err=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 125
exec 3<&0
/usr/lib/wine/wine64 "$@" <&3 >"$out" 2>"$err" 3<&- &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null' HUP INT TERM
status=0
wait "$pid" || status=$?
# A signal interrupts wait; the program's own status comes when it has gone.
while kill -0 "$pid" 2>/dev/null; do
  status=0
  wait "$pid" || status=$?
done
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit "$status"
