#!/usr/bin/env bash
# The 32-bit and the 64-bit component side by side under Wine's WoW64, on
# the bundled sample machine in a scratch prefix:
#   - the sample is registered by the system's own 32-bit reg.exe, so its
#     keys are in the 32-bit view (HKEY_LOCAL_MACHINE\Software\Wow6432Node
#     as 64-bit programs see it);
#   - each DLL is registered by the regsvr32 of its bitness, into that
#     bitness's view of HKEY_CLASSES_ROOT, with the type library under its
#     own system kind (win32, win64);
#   - a 32-bit and a 64-bit C++ client (zexedbase-demo) each create
#     ZexEDBase.ZexEDBases by ProgID and list the same bases, and a base one
#     adds is listed by the other;
#   - the 32-bit cscript runs the JScript walk against the 32-bit DLL, and
#     without the 32-bit registration it finds no class while the 64-bit
#     cscript still does;
#   - the 32-bit component opens a general dictionary through the 32-bit
#     reference engine, and fails when only the 64-bit engine is registered;
#   - unregistering one bitness leaves the other's registration whole.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
windows=${ZX_WINDOWS_BUILD:-$repo/build/windows}
windows32=${ZX_WINDOWS32_BUILD:-$repo/build/windows32}
. "$repo/cmake/wine-scratch-prefix.sh"
wine() { timeout 300 "$repo/cmake/wine-run.sh" "$prefix" "$@"; }
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }
syswow64='C:\windows\syswow64'

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

dll64=$(winpath "$windows/component/zexedbase.dll")
dll32=$(winpath "$windows32/component/zexedbase.dll")
engine64=$(winpath "$windows/engine/zxengine.dll")
engine32=$(winpath "$windows32/engine/zxengine.dll")
demo64="$windows/bin/zexedbase-demo.exe"
demo32="$windows32/bin/zexedbase-demo.exe"
tool64="$windows/bin/zexedbase.exe"
tool32="$windows32/bin/zexedbase.exe"

# The sample machine, registered the way the system's own 32-bit programs
# register it (as UTF-16LE with a byte-order mark, which reg.exe reads as
# the editor writes it).
cp -R "$repo/sample/drive_c/." "$prefix/drive_c/"
{
  printf '\xff\xfe'
  sed 's/$/\r/' "$repo/sample/machine.reg" | iconv -f UTF-8 -t UTF-16LE
} >"$work/machine-utf16.reg"
wine "$syswow64\\reg.exe" import "$(winpath "$work/machine-utf16.reg")" >/dev/null 2>&1 ||
  fail "the 32-bit reg.exe did not import the sample"
system_key='HKLM\Software\Corvane\Zerode6DO'
wine reg query "$system_key" /reg:32 >/dev/null 2>&1 || fail "the system base is not in the 32-bit view"
if wine reg query "$system_key" /reg:64 >/dev/null 2>&1; then fail "the system base is in the 64-bit view"; fi
wine reg query 'HKLM\Software\Wow6432Node\Corvane\Zerode6DO' /reg:64 >/dev/null 2>&1 ||
  fail "the 64-bit view does not show the system base below Wow6432Node"

# Both DLLs and both engines, each by the regsvr32 of its bitness.
wine regsvr32 /s "$dll64" || fail "the 64-bit regsvr32 answered $?"
wine "$syswow64\\regsvr32.exe" /s "$dll32" || fail "the 32-bit regsvr32 answered $?"
wine regsvr32 /s "$engine64" || fail "the 64-bit regsvr32 (engine) answered $?"
wine "$syswow64\\regsvr32.exe" /s "$engine32" || fail "the 32-bit regsvr32 (engine) answered $?"

# The class's module and the type library's entry in each view.
server='HKCR\CLSID\{5594913E-28DA-47B3-AD2E-7EF78DF82AB2}\InprocServer32'
library='HKCR\TypeLib\{76D710D1-4666-4506-B09F-5ADCA3445E89}\1.0\409'
registered() {  # KEY VIEW MODULE
  local entry
  entry=$(wine reg query "$1" /ve "/reg:$2" 2>/dev/null | tr -d '\r') || return 1
  grep -qF "$3" <<<"$entry"
}
check_registration() {  # WHEN
  registered "$server" 64 "$dll64" || fail "$1: the 64-bit view's class is not the 64-bit DLL"
  registered "$server" 32 "$dll32" || fail "$1: the 32-bit view's class is not the 32-bit DLL"
  registered "$library\\win64" 64 "$dll64" || fail "$1: no win64 type library of the 64-bit DLL"
  registered "$library\\win32" 32 "$dll32" || fail "$1: no win32 type library of the 32-bit DLL"
}
check_registration "both registered"

# Two clients, one of each bitness, by ProgID.
demo() {  # DEMO ARGS...
  local program=$1
  shift
  wine "$program" "$@" 2>&1 | tr -d '\r'
}
listing() {  # DEMO: the list only, without the line that names the creation
  demo "$1" --list | grep -v '^Created '
}
list64=$(listing "$demo64") || fail "the 64-bit client could not list: $list64"
list32=$(listing "$demo32") || fail "the 32-bit client could not list: $list32"
printf '%s\n' "$list64"
grep -q '^The catalogue has 4 bases:$' <<<"$list64" || fail "the 64-bit client does not see the sample's four bases"
[ "$list64" = "$list32" ] || fail "the clients list different catalogues: $(diff <(echo "$list64") <(echo "$list32"))"

out=$(demo "$demo64" --add "Added by x64") || fail "the 64-bit client could not add a base: $out"
out=$(demo "$demo32" --add "Added by x86") || fail "the 32-bit client could not add a base: $out"
list64=$(listing "$demo64") || fail "the 64-bit client could not list: $list64"
list32=$(listing "$demo32") || fail "the 32-bit client could not list: $list32"
for name in "Added by x64" "Added by x86"; do
  grep -q "  $name  " <<<"$list64" || fail "the 64-bit client does not list \"$name\""
  grep -q "  $name  " <<<"$list32" || fail "the 32-bit client does not list \"$name\""
done
[ "$list64" = "$list32" ] || fail "after adding, the clients list different catalogues"
# Where the new public bases went: the 32-bit view, for both clients.
bases=$(wine reg query 'HKLM\Software\Corvane\ZEXT6\Zext ED\Bases' /s /reg:32 2>/dev/null | tr -d '\r')
for name in "Added by x64" "Added by x86"; do
  grep -q "REG_SZ    $name\$" <<<"$bases" || fail "\"$name\" is not registered in the 32-bit view"
done
out=$(demo "$demo32" --remove "Added by x64") || fail "the 32-bit client could not remove the 64-bit one's base: $out"
out=$(demo "$demo64" --remove "Added by x86") || fail "the 64-bit client could not remove the 32-bit one's base: $out"
list32=$(listing "$demo32") || fail "the 32-bit client could not list: $list32"
grep -q '^The catalogue has 4 bases:$' <<<"$list32" || fail "the added bases did not go again"
echo "clients of both bitnesses: the same catalogue, and each sees what the other adds and removes"

# Script clients: each cscript reaches the DLL of its own bitness.
scripts="$repo/tests/automation/scripts"
out=$(wine "$syswow64\\cscript.exe" //nologo "$(winpath "$scripts/walk.js")" 2>&1 | tr -d '\r') ||
  fail "the 32-bit cscript answered $?"
printf '%s\n' "$out" | tail -n 3
[ "$(printf '%s\n' "$out" | tail -n 1)" = "passed" ] || fail "walk.js did not pass under the 32-bit cscript"
wine "$syswow64\\regsvr32.exe" /u /s "$dll32" || fail "the 32-bit regsvr32 /u answered $?"
out=$(wine "$syswow64\\cscript.exe" //nologo "$(winpath "$scripts/count.js")" 2>&1 | tr -d '\r')
if grep -qx 'count 4' <<<"$out"; then fail "the 32-bit cscript still created the class without its registration"; fi
out=$(wine cscript //nologo "$(winpath "$scripts/count.js")" 2>&1 | tr -d '\r')
grep -qx 'count 4' <<<"$out" || fail "the 64-bit registration went with the 32-bit one: $out"
registered "$server" 64 "$dll64" || fail "the 64-bit class went with the 32-bit unregistration"
registered "$library\\win64" 64 "$dll64" || fail "the win64 type library went with the 32-bit unregistration"
wine "$syswow64\\regsvr32.exe" /s "$dll32" || fail "the 32-bit regsvr32 answered $?"
wine regsvr32 /u /s "$dll64" || fail "the 64-bit regsvr32 /u answered $?"
out=$(wine "$syswow64\\cscript.exe" //nologo "$(winpath "$scripts/count.js")" 2>&1 | tr -d '\r')
grep -qx 'count 4' <<<"$out" || fail "the 32-bit registration went with the 64-bit one: $out"
wine regsvr32 /s "$dll64" || fail "the 64-bit regsvr32 answered $?"
check_registration "each unregistered and registered again"

# The engine of the component's own bitness: the 32-bit tool (the component
# linked in) opens a general dictionary through the 32-bit engine.
medicine=1  # its position in the sample's catalogue
dictionary=$(winpath "$repo/sample/engine/medical-enru.gd")
out=$(wine "$tool32" set-gendict "$medicine" 1A "$dictionary" 2>&1 | tr -d '\r') ||
  fail "the 32-bit component could not open a general dictionary through the 32-bit engine: $out"
wine "$syswow64\\regsvr32.exe" /u /s "$engine32" || fail "the 32-bit regsvr32 /u (engine) answered $?"
if out=$(wine "$tool32" set-gendict "$medicine" 1A "$dictionary" 2>&1); then
  fail "the 32-bit component opened a dictionary with only the 64-bit engine registered"
fi
out=$(wine "$tool64" set-gendict "$medicine" 1A "$dictionary" 2>&1 | tr -d '\r') ||
  fail "the 64-bit component could not open a general dictionary through the 64-bit engine: $out"
echo "dictionary engines: each component loads the engine of its own bitness"

if ((failed)); then exit 1; fi
echo "both bitnesses under Wine: passed"
