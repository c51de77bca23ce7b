#!/bin/sh
# regsvr32 under Wine, as a process: unregisters the engine, checks that its
# class is gone, registers it again and checks the class's module path, in
# the view of HKEY_CLASSES_ROOT of the module's bitness (32 or 64).
# Usage: regsvr32_check.sh WINE_RUN PREFIX MODULE BITS
set -u
run=$1
prefix=$2
module=$3
view=/reg:$4
key='HKCR\CLSID\{47B79840-DA9E-11D5-B392-00E029424B73}\InprocServer32'
wine() { timeout 120 "$run" "$prefix" "$@"; }

wine regsvr32 /u /s "$module" || { echo "regsvr32 /u failed"; exit 1; }
if wine reg query "$key" "$view" >/dev/null 2>&1; then echo "still registered after regsvr32 /u"; exit 1; fi
wine regsvr32 /s "$module" || { echo "regsvr32 failed"; exit 1; }
entry=$(wine reg query "$key" /ve "$view") || { echo "not registered after regsvr32"; exit 1; }
printf "%s\n" "$entry"
expected=$(printf 'Z:%s' "$module" | tr '/' '\\')
case "$entry" in
  *"$expected"*) printf "registered: %s\n" "$expected" ;;
  *) printf "unexpected module path, wanted %s\n" "$expected"; exit 1 ;;
esac
wine reg query "$key" /v ThreadingModel "$view" | grep -q Apartment || { echo "no ThreadingModel Apartment"; exit 1; }
echo passed
