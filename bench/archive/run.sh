#!/bin/bash
# SaveArchive and LoadArchive on both builds in one run, against copying the
# same folder with cp -r (the floor), with each operation's peak memory.
# Two shapes of a base of four directions: 200 files of 1 MiB and 20,000
# files of 1 KiB.
#   bench/archive/run.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
linux=$(cd "${1:-$top/build/linux}" && pwd)
windows=${2:-$top/build/windows}
[ -d "$windows" ] && windows=$(cd "$windows" && pwd)
uuid="{B3B3B3B3-0000-4000-8000-000000000001}"

work=$(mktemp -d "${TMPDIR:-/tmp}/zx-archive-bench.XXXXXX")
prefix=""
cleanup() {
  [ -n "$prefix" ] && "$top/cmake/wine-server.sh" stop "$prefix" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
results="$work/results"
: >"$results"

ms_of() {  # COMMAND...: milliseconds it took
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

floor() {  # FOLDER: cp -r of it, in ms
  sync
  local ms
  ms=$(ms_of cp -r "$1" "$work/copy")
  rm -rf "$work/copy"
  echo "$ms"
}

for shape in big small; do
  root="$work/root-$shape"
  mkdir -p "$root/drive_c"
  "$linux/bench/zx_bench_archive" --root "$root" seed "$shape" 'C:\Bench'
  copy_ms=$(floor "$root/drive_c/Bench/Bases/$uuid")
  sync
  save=$("$linux/bench/zx_bench_archive" --root "$root" save "$shape" 'C:\Bench\bench.zxa')
  sync
  load=$("$linux/bench/zx_bench_archive" --root "$root" load "$shape" 'C:\Bench\bench.zxa')
  echo "$save $copy_ms" >>"$results"
  echo "$load $copy_ms" >>"$results"
  rm -rf "$root"
done

if [ -x "$windows/bench/zx_bench_archive.exe" ]; then
  prefix="$work/wineprefix"
  cp -a "$windows/wineprefix" "$prefix"
  "$top/cmake/wine-server.sh" start "$prefix"
  wine() { "$top/cmake/wine-run.sh" "$prefix" "$windows/bench/zx_bench_archive.exe" "$@" | tr -d '\r'; }
  for shape in big small; do
    wine seed "$shape" 'C:\Bench' >/dev/null
    copy_ms=$(floor "$prefix/drive_c/Bench/Bases/$uuid")
    sync
    save=$(wine save "$shape" 'C:\Bench\bench.zxa')
    sync
    load=$(wine load "$shape" 'C:\Bench\bench.zxa')
    echo "$save $copy_ms" >>"$results"
    echo "$load $copy_ms" >>"$results"
    rm -rf "$prefix/drive_c/Bench"
  done
fi

printf '| build | operation | shape | files | MB | time (ms) | cp -r (ms) | floor / time | MB/s | peak memory (MiB) |\n'
printf '|---|---|---|---:|---:|---:|---:|---:|---:|---:|\n'
while read -r build operation shape files bytes ms peak copy_ms; do
  awk -v b="$build" -v o="$operation" -v s="$shape" -v f="$files" -v n="$bytes" -v t="$ms" -v p="$peak" -v c="$copy_ms" \
    'BEGIN { printf "| %s | %s | %s | %d | %.1f | %.0f | %d | %.0f %% | %.0f | %.1f |\n", b, o, s, f, n / 1e6, t, c,
             (t > 0 ? 100 * c / t : 0), (t > 0 ? n / 1e3 / t : 0), p / 1024 }'
done <"$results"
