#!/usr/bin/env bash
# Installs what is missing, builds the Linux build, sets up the bundled sample
# machine (sample/) in a platform root of its own, build/sample-root, and lists
# its catalogue of dictionary bases. The reference dictionary engine and the component
# itself are registered there too, and the late-binding demo client
# (tools/demo) creates the catalogue by its ProgID and works through it.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# ZX_BUILD_ROOT moves build/ elsewhere (e.g. to keep several trees apart).
builds=${ZX_BUILD_ROOT:-$repo/build}
cd "$repo"

bash scripts/install-deps.sh linux
bash scripts/build.sh linux zexedbase_tool zexedbase zxengine zexedbase_demo

tool="$builds/linux/tools/zexedbase"
root="$builds/sample-root"
# A fresh root each time, so the catalogue is exactly the sample's.
rm -rf "$root"
mkdir -p "$root/drive_c"
cp -R sample/drive_c/. "$root/drive_c/"
"$tool" --root "$root" reg import "$repo/sample/machine.reg"
# The reference dictionary engine, so that directions can take general
# dictionaries on the sample machine (sample/engine/README.md).
"$tool" --root "$root" register-server "$builds/linux/engine/libzxengine.so"
# The component, so that clients create it by its ProgID.
"$tool" --root "$root" register-server "$builds/linux/component/libzexedbase.so"

echo
echo "The sample machine, in $root:"
"$tool" --root "$root" list

# A base of the sample travels as one compound file: saved, then looked into.
echo
"$tool" --root "$root" save Technology "$root/Technology.zxa"
"$tool" --root "$root" inspect "$root/Technology.zxa"

echo
echo "The late-binding demo client, against the same machine:"
"$builds/linux/tools/zexedbase-demo" --root "$root"
