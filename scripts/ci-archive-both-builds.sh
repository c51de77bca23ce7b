#!/usr/bin/env bash
# Bases travel between machines: a base of the sample machine saved by the
# Linux build loads on the Windows build under Wine, and one saved there
# loads on Linux, every restored file equal byte for byte to the one saved.
# Both archives are also read by olefile, an independent reader, and both
# tools must see the same content in each. Last, Ctrl-C during a load under
# Wine (SIGINT to the Wine process, which the program's runtime receives as
# a console Ctrl-C) leaves nothing added, as on Linux.
#   scripts/ci-archive-both-builds.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
linux=${1:-${ZX_LINUX_BUILD:-$top/build/linux}}
windows=${2:-${ZX_WINDOWS_BUILD:-$top/build/windows}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

base="Technology"
uuid="{C3D4E5F6-A7B8-4C9D-8E0F-1A2B3C4D5E6F}"
original="$top/sample/drive_c/Zexed/Bases/$uuid"

tool="$linux/tools/zexedbase"
root="$work/root"
mkdir -p "$root/drive_c"
cp -R "$top/sample/drive_c/." "$root/drive_c/"
"$tool" --root "$root" reg import "$top/sample/machine.reg" >/dev/null

prefix="$work/wineprefix"
if [ -d "$windows/wineprefix" ]; then
  # A copy of the build tree's prefix: the sample must not stay in it.
  cp -a "$windows/wineprefix" "$prefix"
fi
"$top/cmake/wine-server.sh" start "$prefix"
trap '"$top/cmake/wine-server.sh" stop "$prefix"; rm -rf "$work"' EXIT
cp -R "$top/sample/drive_c/." "$prefix/drive_c/"
wintool="$windows/bin/zexedbase.exe"
wine() { timeout 300 "$top/cmake/wine-run.sh" "$prefix" "$wintool" "$@" | tr -d '\r'; }
winpath() { echo "Z:$1" | tr '/' '\\'; }
wine reg import "$(winpath "$top/sample/machine.reg")" >/dev/null

# The folder of the base a load reported (load --json), as a path on this
# machine.
loaded_folder() {  # OUTPUT DRIVE_C
  local folder
  folder=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["base"]["basePath"])' "$1" 2>/dev/null)
  [ -n "$folder" ] || { echo "no folder in: $1" >&2; return 1; }
  echo "$2/$(echo "${folder#C:\\}" | tr '\\' '/')"
}

failed=0
check() {  # WHAT RESTORED_FOLDER
  if diff -r "$original" "$2" >"$work/diff.txt"; then
    echo "$1: every file restored byte for byte ($(find "$2" -type f | wc -l) files)"
  else
    echo "$1: restored files differ:"
    cat "$work/diff.txt"
    failed=1
  fi
}

# Linux saves, Windows loads.
"$tool" --root "$root" save "$base" "$work/linux.zxa" --quiet >/dev/null
out=$(wine load "$(winpath "$work/linux.zxa")" --public --user ci --json)
check "saved on Linux, loaded under Wine" "$(loaded_folder "$out" "$prefix/drive_c")"

# Windows saves, Linux loads.
wine save "$base" "$(winpath "$work/windows.zxa")" --quiet >/dev/null
out=$("$tool" --root "$root" load "$work/windows.zxa" --public --user ci --json)
check "saved under Wine, loaded on Linux" "$(loaded_folder "$out" "$root/drive_c")"

# Each archive looks the same to both tools (entries in name order).
for archive in linux windows; do
  "$tool" --root "$root" inspect --json "$work/$archive.zxa" >"$work/$archive.linux.json"
  wine inspect --json "$(winpath "$work/$archive.zxa")" >"$work/$archive.windows.json"
  for reader in linux windows; do
    /usr/bin/python3 - "$work/$archive.$reader.json" >"$work/$archive.$reader.sorted" <<'PY'
import json, sys
data = json.load(open(sys.argv[1], encoding="utf-8"))
data["directions"].sort(key=lambda d: d["prefix"].upper())
for d in data["directions"]:
    d["files"].sort(key=lambda f: f["name"].upper())
data["ignored"].sort()
print(json.dumps(data, indent=1, ensure_ascii=False))
PY
  done
  if cmp -s "$work/$archive.linux.sorted" "$work/$archive.windows.sorted"; then
    echo "inspect of the $archive archive: both tools see the same"
  else
    echo "inspect of the $archive archive: the tools differ:"
    diff "$work/$archive.linux.sorted" "$work/$archive.windows.sorted" || true
    failed=1
  fi
done

# An independent reader finds the layout, byte for byte.
for archive in linux windows; do
  if /usr/bin/python3 - "$work/$archive.zxa" "$original" "$uuid" <<'PY'; then
import os, sys
import olefile
archive, original, uuid = sys.argv[1:]
ole = olefile.OleFileIO(archive)
def read(*path):
    return ole.openstream("/".join(path)).read()
info = read("BaseInfo", "Info")
want = b"NAME=Technology\nUUID=" + uuid.encode() + b"\n\0"
assert info == want, (info, want)
assert read("BaseInfo", "deru") == b"Technical German-Russian\0"
for name in os.listdir(os.path.join(original, "deru")):
    with open(os.path.join(original, "deru", name), "rb") as f:
        assert read("Files", "deru", name) == f.read(), name
streams = sorted("/".join(p) for p in ole.listdir(streams=True, storages=False))
want = sorted(["BaseInfo/Info", "BaseInfo/deru"] + ["Files/deru/" + n for n in os.listdir(os.path.join(original, "deru"))])
assert streams == want, (streams, want)
PY
    echo "olefile reads the $archive archive as saved"
  else
    echo "olefile: the $archive archive is not as saved"
    failed=1
  fi
done
# Ctrl-C while the Windows tool restores a base: exit 130 with its words (a
# death by the signal would give the shell the same number), the partly
# restored base removed, the catalogue and the bases folder as before. The
# program is started without wine-run.sh, whose own Ctrl-C would end it
# otherwise, so that the signal goes to the program's own process.
many="$work/many"
mkdir -p "$many"
cp -R "$original/." "$many/"
for i in $(seq 1 3000); do printf '%2000s' "$i" >"$many/deru/f$i.txt"; done
rm -rf "$root/drive_c/Zexed/Bases/$uuid"
cp -R "$many" "$root/drive_c/Zexed/Bases/$uuid"
"$tool" --root "$root" save "$base" "$work/many.zxa" --quiet >/dev/null
bases="$prefix/drive_c/Zexed/Bases"
listed_before=$(wine list --json --all)
folders_before=$(ls "$bases")
WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 "$wintool" \
  load "$(winpath "$work/many.zxa")" --user ci --quiet </dev/null >/dev/null 2>"$work/interrupted.txt" &
pid=$!
# Held once a new base's folder holds restored files, so that the interrupt
# surely comes while it restores.
restoring=""
for _ in $(seq 1 2400); do
  for folder in "$bases"/*/deru; do
    case "$folder" in "$bases/$uuid/deru") continue ;; esac
    [ -n "$(find "$folder" -maxdepth 1 -name 'f*.txt' -print -quit 2>/dev/null)" ] || continue
    restoring=$folder
  done
  [ -n "$restoring" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
status=0
if [ -z "$restoring" ]; then
  echo "interrupted load under Wine: the load never began restoring files"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" || true
  failed=1
else
  kill -STOP "$pid"
  kill -INT "$pid"
  kill -CONT "$pid"
  wait "$pid" || status=$?
  said=$(tr -d '\r' <"$work/interrupted.txt")
  if [ "$status" -eq 130 ] && [[ "$said" == *"the partly restored base was removed, nothing was added"* ]] &&
     [ "$(wine list --json --all)" = "$listed_before" ] && [ "$(ls "$bases")" = "$folders_before" ]; then
    echo "interrupted load under Wine: exit 130, the partly restored base removed, nothing added"
  else
    echo "interrupted load under Wine: exit $status, said: $said"
    echo "bases folder before: $folders_before"
    echo "bases folder after: $(ls "$bases")"
    failed=1
  fi
fi
exit "$failed"
