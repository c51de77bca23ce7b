#!/bin/bash
# The installed component serves a program built outside the tree: the Linux
# build is installed into a temporary prefix, a small client is configured
# there with find_package(zexedbase) and built, the installed tool imports
# the sample machine into a temporary root, and the client, reading that
# root through the installed library, lists the same bases as the tool.
#   scripts/ci-install-package.sh [LINUX_BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
linux=${1:-${ZX_LINUX_BUILD:-$top/build/linux}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$linux" --prefix "$prefix" >"$work/install.log"
for installed in bin/zexedbase lib/libzexedbase.so lib/zexedbase/libzxengine.so \
                 lib/cmake/zexedbase/zexedbaseConfig.cmake include/zexedbase/component/zexedbase.h; do
  [ -e "$prefix/$installed" ] || { echo "ci-install-package: $installed was not installed" >&2; exit 1; }
done

cmake -S "$top/tests/data/install_client" -B "$work/client" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=Release >"$work/client-configure.log"
cmake --build "$work/client" >"$work/client-build.log" || { cat "$work/client-build.log" >&2; exit 1; }

root="$work/root"
"$prefix/bin/zexedbase" --root "$root" reg import "$top/sample/machine.reg" >/dev/null
"$work/client/client" "$root" >"$work/client.txt"
# The tool's own list, in the client's form.
"$prefix/bin/zexedbase" --root "$root" list --json |
  python3 -c 'import json, sys; bases = json.load(sys.stdin); print("count", len(bases)); [print(b["name"]) for b in bases]' \
  >"$work/tool.txt"
if ! diff -u "$work/tool.txt" "$work/client.txt"; then
  echo "ci-install-package: the installed client lists other bases than the tool" >&2
  exit 1
fi
grep -qx "count 4" "$work/client.txt" || { echo "ci-install-package: not the sample's four bases" >&2; exit 1; }
echo "ci-install-package: a client built against the installed package lists the sample's $(head -1 "$work/client.txt" | cut -d' ' -f2) bases"
