#!/bin/bash
# SaveArchive and LoadArchive on both builds in one run, each beside its
# floor on the same files, with each operation's peak memory:
#   big       4 directions of 50 files of 1 MiB     floor: cp -r of the base's folder
#   small2k   one folder of 2,000 files of 1 KiB    floors: tar cf (save), tar xf (load)
#   small16k  one folder of 16,000 files of 1 KiB
# and the platform's own floor of each: for a save, the base's files opened,
# read and closed by a bare loop of the platform's calls in one process, for
# a load the same folders and files made by one (under Wine, Wine's
# CreateFileW, ReadFile and WriteFile). The peak memory is also given beyond
# that of the build's process doing nothing (under Wine, Wine's own).
#   bench/archive/run.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR] [SHAPE...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
linux=$(cd "${1:-$top/build/linux}" && pwd)
windows=${2:-$top/build/windows}
[ -d "$windows" ] && windows=$(cd "$windows" && pwd)
shift $(($# > 2 ? 2 : $#))
shapes=${*:-big small2k small16k}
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

# FOLDER SHAPE: the floors of saving and of loading the folder, in ms, and
# their names; each also with its copy synced to the disk after it, as a
# save's archive is and a load's files are.
floors() {
  local folder=$1 shape=$2 save_ms load_ms save_sync_ms load_sync_ms
  sync
  if [ "$shape" = big ]; then
    save_ms=$(ms_of cp -r "$folder" "$work/copy")
    rm -rf "$work/copy"
    sync
    save_sync_ms=$(ms_of sh -c 'cp -r "$1" "$2" && sync -f "$2"' - "$folder" "$work/copy")
    rm -rf "$work/copy"
    echo "cp-r $save_ms $save_sync_ms cp-r $save_ms $save_sync_ms"
  else
    save_ms=$(ms_of tar cf "$work/floor.tar" -C "$folder" .)
    rm -f "$work/floor.tar"
    sync
    save_sync_ms=$(ms_of sh -c 'tar cf "$1" -C "$2" . && sync -f "$1"' - "$work/floor.tar" "$folder")
    mkdir "$work/unpacked"
    sync
    load_ms=$(ms_of tar xf "$work/floor.tar" -C "$work/unpacked")
    rm -rf "$work/unpacked"
    mkdir "$work/unpacked"
    sync
    load_sync_ms=$(ms_of sh -c 'tar xf "$1" -C "$2" && sync -f "$2"' - "$work/floor.tar" "$work/unpacked")
    rm -rf "$work/unpacked" "$work/floor.tar"
    echo "tar-cf $save_ms $save_sync_ms tar-xf $load_ms $load_sync_ms"
  fi
}

run_shape() {  # BUILD SHAPE FOLDER_OF_BASES RUNNER...
  local shape=$1 bases=$2
  shift 2
  "$@" seed "$shape" 'C:\Bench' >/dev/null
  read -r save_floor save_floor_ms save_sync_ms load_floor load_floor_ms load_sync_ms < <(floors "$bases/$uuid" "$shape")
  sync
  save=$("$@" save "$shape" 'C:\Bench\bench.zxa')
  sync
  # The platform's own floor of the save: the base's files read by a bare
  # loop of its calls in one process.
  local read_ms
  read -r _ _ _ _ _ read_ms _ < <("$@" read "$shape" 'C:\Bench')
  [ -n "$read_ms" ] || { echo "the bare loop reading the files of $shape failed" >&2; exit 1; }
  load=$("$@" load "$shape" 'C:\Bench\bench.zxa')
  sync
  # The platform's own floor of the load: the same folders and files made
  # by a bare loop of its calls in one process.
  local make_ms
  read -r _ _ _ _ _ make_ms _ < <("$@" make "$shape" 'C:\Bench\Bare')
  [ -n "$make_ms" ] || { echo "the bare loop making the files of $shape failed" >&2; exit 1; }
  echo "$save $save_floor $save_floor_ms $save_sync_ms $read_ms" >>"$results"
  echo "$load $load_floor $load_floor_ms $load_sync_ms $make_ms" >>"$results"
}

alone="$work/alone"
: >"$alone"
# The peak memory of the process doing nothing (under Wine, Wine's own), and
# with the catalogue object made.
run_alone() {
  "$@" bare big - >>"$alone"
  "$@" idle big - >>"$alone"
}

for shape in $shapes; do
  root="$work/root-$shape"
  mkdir -p "$root/drive_c"
  run_shape "$shape" "$root/drive_c/Bench/Bases" "$linux/bench/zx_bench_archive" --root "$root"
  rm -rf "$root"
done
mkdir -p "$work/root-alone/drive_c"
run_alone "$linux/bench/zx_bench_archive" --root "$work/root-alone"

if [ -x "$windows/bench/zx_bench_archive.exe" ]; then
  prefix="$work/wineprefix"
  cp -a "$windows/wineprefix" "$prefix"
  "$top/cmake/wine-server.sh" start "$prefix"
  wine() { "$top/cmake/wine-run.sh" "$prefix" "$windows/bench/zx_bench_archive.exe" "$@" | tr -d '\r'; }
  for shape in $shapes; do
    run_shape "$shape" "$prefix/drive_c/Bench/Bases" wine
    rm -rf "$prefix/drive_c/Bench"
  done
  run_alone wine
fi

# The peak memory of each build's process doing nothing, for what the
# component adds to it.
declare -A idle_peak
while read -r build what _ _ _ _ peak; do
  [ "$what" = bare ] && idle_peak[$build]=$peak
done <"$alone"

printf '| build | operation | shape | files | MB | time (ms) | floor | floor (ms) | time / floor | floor / time | floor + sync (ms) | platform loop: files read (save), made (load) (ms) | MB/s | peak memory (MiB) | beyond the idle process (MiB) |\n'
printf '|---|---|---|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|\n'
while read -r build operation shape files bytes ms peak floor floor_ms sync_ms make_ms; do
  awk -v b="$build" -v o="$operation" -v s="$shape" -v f="$files" -v n="$bytes" -v t="$ms" -v p="$peak" \
      -v fl="$floor" -v c="$floor_ms" -v y="$sync_ms" -v m="$make_ms" -v i="${idle_peak[$build]:-0}" \
    'BEGIN { if (c < 1) c = 1;
             printf "| %s | %s | %s | %d | %.1f | %.0f | %s | %d | %.2f× | %.0f %% | %d | %s | %.0f | %.1f | %.1f |\n", b, o, s, f, n / 1e6, t,
             fl, c, t / c, (t > 0 ? 100 * c / t : 0), y, (m == "-" ? "" : sprintf("%.0f", m)), (t > 0 ? n / 1e3 / t : 0), p / 1024, (p - i) / 1024 }'
done <"$results"

printf '\n| build | process | peak memory (MiB) |\n|---|---|---:|\n'
while read -r build what _ _ _ _ peak; do
  case $what in
    bare) what="doing nothing (the runtime alone)" ;;
    idle) what="with the catalogue object made" ;;
  esac
  awk -v b="$build" -v w="$what" -v p="$peak" 'BEGIN { printf "| %s | %s | %.1f |\n", b, w, p / 1024 }'
done <"$alone"
