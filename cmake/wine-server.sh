#!/bin/sh
# Starts (start) or stops (stop) a persistent wineserver for the build
# tree's prefix, creating the prefix on first use. Its standard streams go to
# /dev/null, so that nothing that reads a test's output waits for it.
set -e
action=$1
prefix=$2
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
case "$action" in
  start)
    if [ ! -f "$prefix/system.reg" ]; then
      /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 </dev/null || true
      /usr/lib/wine/wineserver -w >/dev/null 2>&1 </dev/null || true
    fi
    # wineserver puts itself in the background once its socket is listening,
    # so the first test finds it; it fails (harmlessly) if one already runs.
    /usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null || true
    # Start the prefix's system processes now, on /dev/null: the first test
    # would otherwise start them with its own streams, and they stay.
    /usr/lib/wine/wine64 wineboot >/dev/null 2>&1 </dev/null || true
    ;;
  stop)
    /usr/lib/wine/wineserver -k >/dev/null 2>&1 </dev/null || true
    ;;
esac
