#!/bin/sh
# The C++ demo on the sample machine in a root of its own.
# Usage: demo_check.sh SOURCE_DIR TOOL MODULE DEMO
set -eu
source=$1
tool=$2
module=$3
demo=$4
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/drive_c"
cp -R "$source/sample/drive_c/." "$root/drive_c/"
"$tool" --root "$root" reg import "$source/sample/machine.reg" >/dev/null
"$tool" --root "$root" register-server "$module" >/dev/null
out=$("$demo" --root "$root")
printf '%s\n' "$out"
printf '%s\n' "$out" | grep -q '^Added the private base "Demo base"' || { echo "no base added"; exit 1; }
printf '%s\n' "$out" | grep -q '^Removed it again; the catalogue has 4 bases.$' || { echo "not removed"; exit 1; }
# Nothing of the demo's base is left in the catalogue.
if "$tool" --root "$root" list | grep -q 'Demo base'; then echo "the demo's base is still listed"; exit 1; fi
echo "demo: passed"
