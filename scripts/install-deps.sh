#!/usr/bin/env bash
# Installs the Debian 12 packages that the builds and tests need, only those
# that are missing.
#   install-deps.sh          everything (both builds, all tests)
#   install-deps.sh linux    the Linux build alone
set -euo pipefail

linux_packages=(
  cmake g++ make git ca-certificates pkg-config
  libsqlite3-dev googletest libgtest-dev libbenchmark-dev
  python3 python3-olefile libgsf-bin libgsf-1-dev
  clang libclang-rt-14-dev
  libcli11-dev nlohmann-json3-dev help2man
)
# The Windows builds (x64 and x86) are cross-compiled and their tests run
# under Wine, under locales of two code pages made from the sources in
# "locales"; the 32-bit programs need 32-bit Wine (Debian's i386
# architecture) beside the 64-bit one.
windows_packages=(wine64 wine32:i386 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools libwine-dev
                  locales)

case "${1:-all}" in
  linux) wanted=("${linux_packages[@]}") ;;
  all) wanted=("${linux_packages[@]}" "${windows_packages[@]}") ;;
  *) echo "usage: $0 [linux|all]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  echo "install-deps: all ${#wanted[@]} packages are installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Packages of another architecture (wine32:i386) need it known to dpkg first.
for package in "${missing[@]}"; do
  case "$package" in
    *:*)
      arch=${package##*:}
      if [ "$arch" != "$(dpkg --print-architecture)" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        echo "install-deps: adding the architecture $arch"
        "${sudo[@]}" dpkg --add-architecture "$arch"
      fi
      ;;
  esac
done
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
