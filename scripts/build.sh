#!/usr/bin/env bash
# Configures and builds the Linux build (build/linux), the Windows build
# (build/windows, cross-compiled with mingw-w64), or both.
#   build.sh [linux|windows|all] [TARGET...]
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# ZX_BUILD_ROOT moves build/ elsewhere (e.g. to keep several trees apart).
builds=${ZX_BUILD_ROOT:-$repo/build}
jobs=${ZX_JOBS:-$(nproc)}
which=${1:-all}
shift || true
targets=()
for target in "$@"; do targets+=(--target "$target"); done

build_linux() {
  cmake -S "$repo" -B "$builds/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$builds/linux" -j"$jobs" "${targets[@]}"
}
build_windows() {
  cmake -S "$repo" -B "$builds/windows" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake"
  cmake --build "$builds/windows" -j"$jobs" "${targets[@]}"
}

case "$which" in
  linux) build_linux ;;
  windows) build_windows ;;
  all) build_linux && build_windows ;;
  *) echo "usage: $0 [linux|windows|all] [TARGET...]" >&2; exit 2 ;;
esac
