#!/usr/bin/env bash
# Configures and builds the Linux build (build/linux), the 64-bit Windows
# build (build/windows, cross-compiled with mingw-w64), the 32-bit Windows
# build (build/windows32, for the system's 32-bit clients), or all three; or
# the Linux build with AddressSanitizer and UndefinedBehaviorSanitizer
# (build/linux-sanitize).
# Warnings are errors here unless ZX_WERROR=OFF.
#   build.sh [linux|windows|windows32|all|sanitize] [TARGET...]
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# ZX_BUILD_ROOT moves build/ elsewhere (e.g. to keep several trees apart).
builds=${ZX_BUILD_ROOT:-$repo/build}
jobs=${ZX_JOBS:-$(nproc)}
which=${1:-all}
shift || true
targets=()
for target in "$@"; do targets+=(--target "$target"); done

werror=${ZX_WERROR:-ON}
# The builds carry line tables only (-g1), unless ZX_DEBUG_INFO asks for more
# (ZX_DEBUG_INFO=-g: everything a debugger shows): what a backtrace, under
# Wine too, or a sanitizer's report names is a file and a line, and full
# debug information costs a quarter of the compiling. The sanitizer build is
# optimised lightly (-O1, as the sanitizers recommend): it halves the
# compiling and finds the same faults.
debug=${ZX_DEBUG_INFO:--g1}
flags() {  # OPTIMISATION
  echo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$1 $debug -DNDEBUG"
  echo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$1 $debug -DNDEBUG"
}
mapfile -t optimised < <(flags -O2)
mapfile -t sanitize_flags < <(flags -O1)

build_linux() {
  cmake -S "$repo" -B "$builds/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZX_WERROR="$werror" "${optimised[@]}"
  cmake --build "$builds/linux" -j"$jobs" "${targets[@]}"
}
build_windows() {
  cmake -S "$repo" -B "$builds/windows" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZX_WERROR="$werror" \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" "${optimised[@]}"
  cmake --build "$builds/windows" -j"$jobs" "${targets[@]}"
}
build_windows32() {
  cmake -S "$repo" -B "$builds/windows32" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZX_WERROR="$werror" \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-i686.cmake" -DZX_BUILD_BENCH=OFF "${optimised[@]}"
  cmake --build "$builds/windows32" -j"$jobs" "${targets[@]}"
}
build_sanitize() {
  cmake -S "$repo" -B "$builds/linux-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZX_WERROR="$werror" \
    -DZX_SANITIZE=ON -DZX_BUILD_BENCH=OFF "${sanitize_flags[@]}"
  cmake --build "$builds/linux-sanitize" -j"$jobs" "${targets[@]}"
}

case "$which" in
  linux) build_linux ;;
  windows) build_windows ;;
  windows32) build_windows32 ;;
  all) build_linux && build_windows && build_windows32 ;;
  sanitize) build_sanitize ;;
  *) echo "usage: $0 [linux|windows|windows32|all|sanitize] [TARGET...]" >&2; exit 2 ;;
esac
