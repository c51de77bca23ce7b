#!/usr/bin/env bash
# The component as real clients under Wine see it, on the bundled sample
# machine in a scratch prefix:
#   - regsvr32 registers the DLL, and its HKEY_CLASSES_ROOT entries equal the
#     Linux build's own registration in its registry store (module paths
#     aside);
#   - a JScript and a VBScript suite run by cscript walk the object model by
#     late binding, and a VBScript check calls the catalogue's own members
#     (each must end with its own "passed" line: cscript exits 0 on a script
#     error), under a Western code page (1252);
#   - with the type library's entries gone, late binding fails with
#     TYPE_E_LIBNOTREGISTERED while the class is still created;
#   - the demos (tools/demo) run to their end;
#   - regsvr32 /u removes every entry.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
linux=${ZX_LINUX_BUILD:-$repo/build/linux}
windows=${ZX_WINDOWS_BUILD:-$repo/build/windows}
. "$repo/cmake/wine-scratch-prefix.sh"
# The locales the Windows build's tests make (tests/CMakeLists.txt): Wine
# takes the code page and the charset of file names from them.
wine() { LOCPATH="$windows/locales" LC_ALL=en_US.UTF-8 timeout 300 "$repo/cmake/wine-run.sh" "$prefix" "$@"; }
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# The sample machine: its folders on C: and its registry entries.
cp -R "$repo/sample/drive_c/." "$prefix/drive_c/"
wine "$windows/bin/zexedbase.exe" reg import "$(winpath "$repo/sample/machine.reg")" >/dev/null
dll="$windows/component/zexedbase.dll"
module=$(winpath "$dll")

wine regsvr32 /s "$module" || fail "regsvr32 answered $?"

# The keys the component registers, as names below HKEY_CLASSES_ROOT.
keys=(ZexEDBase.ZexEDBases.1 ZexEDBase.ZexEDBases ZexEDBase.EDBase.1 ZexEDBase.EDBase
      ZexEDBase.EDBaseDirection.1 ZexEDBase.EDBaseDirection
      'CLSID\{5594913E-28DA-47B3-AD2E-7EF78DF82AB2}' 'CLSID\{A1DD44D9-8582-4E46-BF9B-8C0DFBC93EDC}'
      'CLSID\{918795F9-7C72-4E35-B35A-B4754CA70D36}' 'TypeLib\{76D710D1-4666-4506-B09F-5ADCA3445E89}'
      'Interface\{439EA9C9-5EF4-4F6F-800D-754FE33D6EB7}' 'Interface\{17B4539A-0420-44C7-BA6B-61DEE37928C3}'
      'Interface\{CBAB7CFA-AF98-4999-B5DF-379E6F3314C4}' 'Interface\{4A90055B-AF99-4CC3-803D-58B0BD92847A}')

# A registry export as UTF-8 lines below HKEY_CLASSES_ROOT, without its
# header, with the module's path and folder replaced by placeholders.
normalise() {
  local path=$1 folder=$2
  iconv -f UTF-16LE -t UTF-8 | tr -d '\r' | sed '1s/^\xEF\xBB\xBF//' | grep -v '^Windows Registry Editor' |
    sed -e 's/^\[HKEY_LOCAL_MACHINE\\Software\\Classes\\/[HKEY_CLASSES_ROOT\\/' |
    P="$path" F="$folder" awk '{ p = ENVIRON["P"]; f = ENVIRON["F"];
                                  i = index($0, "\"" p "\""); if (i) $0 = substr($0, 1, i) "<module>" substr($0, i + length(p) + 1);
                                  i = index($0, "\"" f "\""); if (i) $0 = substr($0, 1, i) "<folder>" substr($0, i + length(f) + 1);
                                  print }' |
    grep -v '^$' || true
}
escape() { printf '%s' "$1" | sed 's/\\/\\\\/g'; }

: >"$work/windows.txt"
for key in "${keys[@]}"; do
  wine reg export "HKCR\\$key" "$(winpath "$work/key.reg")" /y >/dev/null 2>&1 || fail "no key $key after regsvr32"
  normalise "$(escape "$module")" "$(escape "${module%\\*}")" <"$work/key.reg" >>"$work/windows.txt"
done

root="$work/linux-root"
tool="$linux/tools/zexedbase"
"$tool" --root "$root" register-server "$linux/component/libzexedbase.so" >/dev/null || fail "Linux registration"
so=$(winpath "$linux/component/libzexedbase.so")
: >"$work/linux.txt"
for key in "${keys[@]}"; do
  "$tool" --root "$root" reg export "HKEY_CLASSES_ROOT\\$key" "$work/key.reg" >/dev/null || fail "no key $key on Linux"
  normalise "$(escape "$so")" "$(escape "${so%\\*}")" <"$work/key.reg" >>"$work/linux.txt"
done
if cmp -s "$work/windows.txt" "$work/linux.txt"; then
  echo "registration: both builds write the same $(wc -l <"$work/linux.txt") lines below HKEY_CLASSES_ROOT"
else
  diff "$work/windows.txt" "$work/linux.txt" || true
  fail "the builds register differently"
fi
grep -q '<module>' "$work/windows.txt" || fail "the module's path is not among the entries"

# Script clients. Their last line must be "passed".
scripts="$repo/tests/automation/scripts"
run_script() {
  local script=$1 out
  shift
  out=$(wine cscript //nologo "$(winpath "$scripts/$script")" "$@" 2>&1 | tr -d '\r') ||
    fail "$script: cscript answered $?"
  printf '%s\n' "$out"
  [ "$(printf '%s\n' "$out" | tail -n 1)" = "passed" ] || fail "$script did not pass"
}
run_script walk.js
run_script walk.vbs "mÉdecine" "Médecine" "Лексикон" "Λεξικό" "辞典"
run_script catalogue.vbs

# The demos: the C++ late-binding client and the JScript one.
out=$(wine "$windows/bin/zexedbase-demo.exe" 2>&1 | tr -d '\r') || fail "zexedbase-demo answered $?"
printf '%s\n' "$out"
printf '%s\n' "$out" | grep -q '^Removed it again; the catalogue has 4 bases.$' || fail "zexedbase-demo did not finish"
out=$(wine cscript //nologo "$(winpath "$repo/tools/demo/catalogue_demo.js")" 2>&1 | tr -d '\r') ||
  fail "catalogue_demo.js answered $?"
printf '%s\n' "$out"
[ "$(printf '%s\n' "$out" | tail -n 1)" = "done" ] || fail "catalogue_demo.js did not finish"

# Without the type library's entries every late-bound call fails, while the
# object is still created (its class entries are intact).
wine reg delete 'HKCR\TypeLib\{76D710D1-4666-4506-B09F-5ADCA3445E89}' /f >/dev/null 2>&1 ||
  fail "could not remove the type library's entries"
out=$(wine cscript //nologo "$(winpath "$scripts/count.js")" 2>&1 | tr -d '\r')
printf 'without the type library: %s\n' "$(printf '%s' "$out" | tr '\n' ' ')"
printf '%s\n' "$out" | grep -qx 'error 8002801d' || fail "late binding without the type library: $out"
printf '%s\n' "$out" | grep -qx 'done' || fail "count.js did not run to its end"
wine regsvr32 /s "$module" || fail "regsvr32 again answered $?"
out=$(wine cscript //nologo "$(winpath "$scripts/count.js")" 2>&1 | tr -d '\r')
printf '%s\n' "$out" | grep -qx 'count 4' || fail "late binding after registering again: $out"

wine regsvr32 /u /s "$module" || fail "regsvr32 /u answered $?"
for key in "${keys[@]}"; do
  if wine reg query "HKCR\\$key" >/dev/null 2>&1; then fail "$key still there after regsvr32 /u"; fi
done
wine reg query 'HKCR\CLSID' >/dev/null 2>&1 || fail "HKCR\\CLSID itself went with the unregistration"

if ((failed)); then exit 1; fi
echo "automation under Wine: passed"
