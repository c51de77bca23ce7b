#!/bin/bash
# AddAllBases and the final release in edit mode with users lists of 10, 100
# and 1,000 users of 10 bases each, on both builds in one run: one table with
# the Linux build and the Windows build under Wine. Each list is written by a
# process of its own and read by another.
#   bench/users/run.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
linux=${1:-$top/build/linux}
windows=${2:-$top/build/windows}
counts=${ZX_BENCH_USERS:-10 100 1000}
linux=$(cd "$linux" && pwd)
[ -d "$windows" ] && windows=$(cd "$windows" && pwd)

results=$(mktemp)
trap 'rm -f "$results"' EXIT
# Each size: the list written by one process, read by another.
for users in $counts; do
  "$linux/bench/zx_bench_users" seed "$users"
  "$linux/bench/zx_bench_users" measure "$users" >>"$results"
done
if [ -x "$windows/bench/zx_bench_users.exe" ]; then
  prefix="$windows/wineprefix"
  "$top/cmake/wine-server.sh" start "$prefix"
  for users in $counts; do
    "$top/cmake/wine-run.sh" "$prefix" "$windows/bench/zx_bench_users.exe" seed "$users"
    "$top/cmake/wine-run.sh" "$prefix" "$windows/bench/zx_bench_users.exe" measure "$users" | tr -d '\r' >>"$results"
  done
  "$top/cmake/wine-server.sh" stop "$prefix"
fi

printf '| build | users | descriptions | first AddAllBases, folders made (ms) | platform loop, folders made (ms) | AddAllBases (ms) | per description (us) | raw walk of Users.dat, floor (ms) | AddAllBases / floor | catalogue freed after it (ms) | final release (ms) | peak memory (MiB) |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n'
while read -r build users descriptions first addall per walk release bare freed peak; do
  ratio=$(awk -v a="$addall" -v w="$walk" 'BEGIN { printf "%.2f", (w > 0 ? a / w : 0) }')
  mib=$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$build" "$users" "$descriptions" "$first" "$bare" "$addall" "$per" "$walk" "$ratio" "$freed" "$release" "$mib"
done <"$results"
