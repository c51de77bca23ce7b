#!/bin/bash
# The installed component serves a program built outside the tree: the Linux
# build is installed into a temporary prefix and checked as a distribution
# would (the library's SONAME, its exports, the headers), the README's C++
# client is built there with find_package(zexedbase) and run through the
# installed tool's registration: on the sample machine it lists the same
# bases as the tool, on an empty root and on a root without the component
# it says what is missing and fails. The Windows build, where there is one,
# is installed too.
#   scripts/ci-install-package.sh [LINUX_BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
linux=${1:-${ZX_LINUX_BUILD:-$top/build/linux}}
windows=${ZX_WINDOWS_BUILD:-$top/build/windows}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "ci-install-package: $*" >&2; exit 1; }

cmake --install "$linux" --prefix "$prefix" >"$work/install.log"
for installed in bin/zexedbase lib/libzexedbase.so lib/libzexedbase.so.0 lib/zexedbase/libzxengine.so \
                 lib/cmake/zexedbase/zexedbaseConfig.cmake include/zexedbase/component/zexedbase.h \
                 include/zexedbase/platform/activation.h; do
  [ -e "$prefix/$installed" ] || fail "$installed was not installed"
done
# The tool as a tool: its man page, made from its help, and a bash
# completion that offers its commands and a command's options.
for installed in share/man/man1/zexedbase.1 share/bash-completion/completions/zexedbase; do
  [ -e "$prefix/$installed" ] || fail "$installed was not installed"
done
grep -q 'ZEXEDBASE_ROOT' "$prefix/share/man/man1/zexedbase.1" || fail "the man page does not tell the root"
completed() {  # WORDS... (the last one is completed)
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _zexedbase
           printf "%s\n" "${COMPREPLY[@]}"' completion "$prefix/share/bash-completion/completions/zexedbase" \
    "$prefix/bin/zexedbase" "$@"
}
[ "$(completed re)" = "$(printf 'rename\nremove\nremove-direction\nrestore\nregister-server\nreg')" ] ||
  [ "$(completed re | sort)" = "$(printf 'reg\nregister-server\nremove\nremove-direction\nrename\nrestore' | sort)" ] ||
  fail "the completion of 're' is: $(completed re | tr '\n' ' ')"
completed save --f | grep -qx -- --force || fail "the completion of 'save --f' is: $(completed save --f | tr '\n' ' ')"
completed cfb p | grep -qx pack || fail "the completion of 'cfb p' is: $(completed cfb p | tr '\n' ' ')"
soname=$(readelf -d "$prefix/lib/libzexedbase.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libzexedbase.so.0 ] || fail "the library's SONAME is '$soname', not libzexedbase.so.0"
# Only the entry points and the client interface: none of the layers inside.
if nm -DC --defined-only "$prefix/lib/libzexedbase.so" |
     grep -E '^[0-9a-f]+ [A-Za-z] ((typeinfo|typeinfo name|vtable) for )?(zx::(catalogue|objects|storage|users|locks|edit|component|compound|platform::registry_store|platform::detail)::|zx::(ComObject|Boundary)|std::)'; then
  fail "the library exports its internals (above)"
fi
# The installed headers are the client's: none of the layers inside.
if find "$prefix/include/zexedbase" -name '*.h' | grep -Ev '/(component/zexedbase|objects/interfaces|platform/[a-z_/]+)\.h$'; then
  fail "headers beyond the client's were installed (above)"
fi

# The README's client, whole.
mkdir "$work/client-src"
cp "$top/tests/data/install_client/CMakeLists.txt" "$work/client-src/"
python3 - "$top/README.md" "$work/client-src/list_bases.cpp" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
blocks = [b for b in re.findall(r"```cpp\n(.*?)```", text, re.S) if b.startswith("// list-bases ROOT")]
if len(blocks) != 1:
    sys.exit("ci-install-package: the README holds %d list-bases programs, not one" % len(blocks))
open(sys.argv[2], "w", encoding="utf-8").write(blocks[0])
PY
cmake -S "$work/client-src" -B "$work/client" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=Release >"$work/client-configure.log"
cmake --build "$work/client" >"$work/client-build.log" || { cat "$work/client-build.log" >&2; exit 1; }
client="$work/client/list-bases"
tool="$prefix/bin/zexedbase"

root="$work/root"
"$tool" --root "$root" reg import "$top/sample/machine.reg" >/dev/null
"$tool" --root "$root" register-server "$prefix/lib/libzexedbase.so" >/dev/null
"$client" "$root" >"$work/client.txt" || fail "the client failed on the sample machine"
# The tool's own list, in the client's form.
"$tool" --root "$root" list --json |
  python3 -c 'import json, sys; bases = json.load(sys.stdin); print("count", len(bases)); [print(b["name"]) for b in bases]' \
  >"$work/tool.txt"
if ! diff -u "$work/tool.txt" "$work/client.txt"; then
  fail "the installed client lists other bases than the tool"
fi
grep -qx "count 4" "$work/client.txt" || fail "not the sample's four bases"

# A root with the component registered but no system: told, not a crash.
empty="$work/empty"
"$tool" --root "$empty" register-server "$prefix/lib/libzexedbase.so" >/dev/null
status=0
"$client" "$empty" >/dev/null 2>"$work/empty.txt" || status=$?
[ "$status" = 1 ] && grep -q "no system is installed under" "$work/empty.txt" ||
  { cat "$work/empty.txt" >&2; fail "on an empty root the client ended with status $status"; }
# A root without the component: CLSIDFromProgID's own status.
status=0
"$client" "$work/unregistered" >/dev/null 2>"$work/unregistered.txt" || status=$?
[ "$status" = 1 ] && grep -q "CLSIDFromProgID failed: 0x800401F3" "$work/unregistered.txt" ||
  { cat "$work/unregistered.txt" >&2; fail "without a registration the client ended with status $status"; }
echo "ci-install-package: the README's client, built against the installed package, lists the sample's 4 bases"

if [ -f "$windows/CMakeCache.txt" ]; then
  cmake --install "$windows" --prefix "$work/windows" >"$work/install-windows.log"
  for installed in lib/zexedbase/zexedbase.dll lib/zexedbase/zxengine.dll bin/zexedbase.exe bin/zexedbase-demo.exe; do
    [ -e "$work/windows/$installed" ] || fail "the Windows build's $installed was not installed"
  done
  echo "ci-install-package: the Windows build installs its two servers and its programs"
fi
