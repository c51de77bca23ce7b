#!/bin/bash
# The same registry file listed by both builds gives the same output: the
# sample machine is imported and listed (as a table and as JSON) by the
# Linux tool in a sandbox root and by the Windows tool under Wine, and the
# outputs are compared byte for byte.
#   scripts/ci-list-both-builds.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
linux=${1:-${ZX_LINUX_BUILD:-$top/build/linux}}
windows=${2:-${ZX_WINDOWS_BUILD:-$top/build/windows}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tool="$linux/tools/zexedbase"
"$tool" --root "$work/root" reg import "$top/sample/machine.reg" >/dev/null
"$tool" --root "$work/root" list >"$work/linux.txt"
"$tool" --root "$work/root" list --json >"$work/linux.json"

prefix="$work/wineprefix"
if [ -d "$windows/wineprefix" ]; then
  # A copy of the build tree's prefix: the sample must not stay in it.
  cp -a "$windows/wineprefix" "$prefix"
fi
"$top/cmake/wine-server.sh" start "$prefix"
trap '"$top/cmake/wine-server.sh" stop "$prefix"; rm -rf "$work"' EXIT
wintool="$windows/bin/zexedbase.exe"
sample="Z:$(echo "$top/sample/machine.reg" | tr '/' '\\')"
timeout 300 "$top/cmake/wine-run.sh" "$prefix" "$wintool" reg import "$sample" >/dev/null
timeout 300 "$top/cmake/wine-run.sh" "$prefix" "$wintool" list >"$work/windows.txt"
timeout 300 "$top/cmake/wine-run.sh" "$prefix" "$wintool" list --json >"$work/windows.json"

failed=0
for output in txt json; do
  if cmp -s "$work/linux.$output" "$work/windows.$output"; then
    echo "list ($output): both builds print the same $(wc -c <"$work/linux.$output") bytes"
  else
    echo "list ($output): the builds differ:"
    diff "$work/linux.$output" "$work/windows.$output" || true
    failed=1
  fi
done
exit "$failed"
