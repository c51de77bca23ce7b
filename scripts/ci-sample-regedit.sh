#!/usr/bin/env bash
# The bundled sample machine on both builds. Linux: imported with our tool
# into a platform root of its own. Windows: imported by Wine's own 32-bit
# regedit (UTF-16LE with a byte-order mark, as the platform's editor reads
# it) into a scratch prefix: a 32-bit program's HKEY_LOCAL_MACHINE\Software
# is the 32-bit view, where the catalogue's keys live for both bitnesses.
# Both catalogues, listed as JSON, must be equal, and must be the sample's:
# four bases in the order of loading.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
linux=${ZX_LINUX_BUILD:-$repo/build/linux}
windows=${ZX_WINDOWS_BUILD:-$repo/build/windows}
work="$windows/sample-check"
prefix="$work/wineprefix"

cleanup() {
  "$repo/cmake/wine-server.sh" stop "$prefix" || true
  rm -rf "$work"
}
rm -rf "$work"
mkdir -p "$work/root/drive_c"
trap cleanup EXIT

cp -R "$repo/sample/drive_c/." "$work/root/drive_c/"
"$linux/tools/zexedbase" --root "$work/root" reg import "$repo/sample/machine.reg" >/dev/null
"$linux/tools/zexedbase" --root "$work/root" list --json >"$work/linux.json"

"$repo/cmake/wine-server.sh" start "$prefix"
cp -R "$repo/sample/drive_c/." "$prefix/drive_c/"
{
  printf '\xff\xfe'
  sed 's/$/\r/' "$repo/sample/machine.reg" | iconv -f UTF-8 -t UTF-16LE
} >"$work/machine-utf16.reg"
# regedit wants a Windows path; a relative one is the simplest.
(cd "$work" && "$repo/cmake/wine-run.sh" "$prefix" 'C:\windows\syswow64\regedit.exe' /S machine-utf16.reg)
"$repo/cmake/wine-run.sh" "$prefix" "$windows/bin/zexedbase.exe" list --json | tr -d '\r' >"$work/windows.json"

# One member a line, so that a difference shows where it is.
for build in linux windows; do
  /usr/bin/python3 -c 'import json, sys; print(json.dumps(json.load(sys.stdin), indent=1, ensure_ascii=False))' \
    <"$work/$build.json" >"$work/$build.pretty" || { echo "ci-sample-regedit: $build gave no JSON" >&2; exit 1; }
done
if ! diff -u "$work/linux.pretty" "$work/windows.pretty"; then
  echo "ci-sample-regedit: the two builds list the sample differently" >&2
  exit 1
fi

/usr/bin/python3 - "$work/linux.json" <<'PY'
import json, sys
bases = json.load(open(sys.argv[1], encoding="utf-8"))
got = [(b["position"], b["name"], b["isPublic"], b["isDefault"], [d["dirId"] for d in b["directions"]])
       for b in bases]
# Flags are JSON booleans and direction identifiers hexadecimal text, as the
# tool takes them back.
want = [(0, "Zerode System", True, True, ["1A", "2C", "1B"]),
        (1, "Médecine", True, False, ["1A", "1B"]),
        (2, "Technology", True, False, ["2C"]),
        (3, "Persönlich", False, False, ["1A"])]
# Compared as JSON text, so that 1 does not pass for true.
if json.dumps(got) != json.dumps(want):
    sys.exit("ci-sample-regedit: unexpected catalogue\n  got  %r\n  want %r" % (got, want))
PY
echo "ci-sample-regedit: both builds list the sample's four bases alike"
