#!/bin/bash
# Catalogue creation on both builds in one run: one table with the Linux
# build, the Windows build under Wine, and the raw registry reads beneath
# each as the floor.
#   bench/catalogue/run.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
linux=${1:-$top/build/linux}
windows=${2:-$top/build/windows}
counts="1 100 1000 10000"
# Wine wants the prefix as an absolute path.
linux=$(cd "$linux" && pwd)
[ -d "$windows" ] && windows=$(cd "$windows" && pwd)

results=$(mktemp)
trap 'rm -f "$results"' EXIT
# A memory-backed folder for the Linux store, so that seeding is not bound by
# the disk's sync; creation itself only reads.
scratch=/dev/shm
[ -d "$scratch" ] || scratch=${TMPDIR:-/tmp}
"$linux/bench/zx_bench_catalogue" --root-base "$scratch" $counts >>"$results"
if [ -x "$windows/bench/zx_bench_catalogue.exe" ]; then
  prefix="$windows/wineprefix"
  "$top/cmake/wine-server.sh" start "$prefix"
  "$top/cmake/wine-run.sh" "$prefix" "$windows/bench/zx_bench_catalogue.exe" $counts | tr -d '\r' >>"$results"
  "$top/cmake/wine-server.sh" stop "$prefix"
fi

printf '| build | bases | creation (ms) | raw reads, floor (ms) | creation / floor | creation per base (us) |\n'
printf '|---|---:|---:|---:|---:|---:|\n'
while read -r build bases creation floor ratio per; do
  printf '| %s | %s | %s | %s | %s | %s |\n' "$build" "$bases" "$creation" "$floor" "$ratio" "$per"
done <"$results"
