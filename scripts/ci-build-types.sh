#!/bin/bash
# Every build type compiles cleanly, warnings being errors, on both builds,
# in Debug, Release and MinSizeRel (the tests build and run in
# RelWithDebInfo). A build type changes the compiler's flags only, so each
# builds what those flags can change and nothing else: on Linux the
# component, the tool and the engine module (and the benchmarks in the
# Release build they are meant for); on Windows, whose compiler is the same
# GCC release over the same shared sources, the code only that build has:
# the platform layer with its win32/ half and the compound-file engine, and
# the engine module. Debug information changes no diagnostic, so none is
# made (the Debug build without -g). Each type keeps its own build folder
# beside the main builds, so a second run is quick.
#   scripts/ci-build-types.sh [BUILDS_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
linux=${ZX_LINUX_BUILD:-$top/build/linux}
builds=${1:-$(dirname "$linux")/build-types}
jobs=${ZX_JOBS:-$(nproc)}

mkdir -p "$builds"
failed=()
for build in linux windows; do
  toolchain=()
  [ "$build" = windows ] && toolchain=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake")
  for type in Debug Release MinSizeRel; do
    dir="$builds/$build-$type"
    bench=OFF
    targets=(--target zexedbase zexedbase_tool zxengine)
    if [ "$build" = windows ]; then
      targets=(--target zx_platform zxengine)
    elif [ "$type" = Release ]; then
      bench=ON
      targets=()  # all: the shipped targets and the benchmarks
    fi
    echo "ci-build-types: $build $type"
    if ! cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DZX_WERROR=ON -DZX_BUILD_TESTS=OFF \
           -DZX_BUILD_BENCH="$bench" -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0 "${toolchain[@]}" \
           >"$dir.log" 2>&1 ||
       ! cmake --build "$dir" -j"$jobs" "${targets[@]}" >>"$dir.log" 2>&1; then
      tail -n 30 "$dir.log"
      failed+=("$build $type")
    fi
  done
done
if ((${#failed[@]} > 0)); then
  echo "ci-build-types: failed: ${failed[*]} (logs beside the folders in $builds)" >&2
  exit 1
fi
echo "ci-build-types: Debug, Release and MinSizeRel build cleanly on both builds"
