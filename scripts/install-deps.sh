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
# The Windows build is cross-compiled and its tests run under Wine, under
# locales of two code pages made from the sources in "locales".
windows_packages=(wine64 g++-mingw-w64-x86-64-posix mingw-w64-tools libwine-dev locales)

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
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
