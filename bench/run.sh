#!/bin/bash
# The benchmarks of bench/README.md on both builds: turns the benchmarks on
# in build/linux and build/windows (the Windows one when it is there), builds
# them, and prints each benchmark's table (catalogue creation, the users
# lists, saving and loading archives). The compound-file engine's own
# benchmark is bench/compound/run.sh.
#   bench/run.sh [catalogue|users|archive]...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
jobs=${ZX_JOBS:-$(nproc)}
linux=$top/build/linux
windows=$top/build/windows
cmake -S "$top" -B "$linux" -DZX_BUILD_BENCH=ON >/dev/null
cmake --build "$linux" -j"$jobs" --target zx_bench_catalogue zx_bench_users zx_bench_archive >/dev/null
if [ -d "$windows" ]; then
  cmake -S "$top" -B "$windows" -DZX_BUILD_BENCH=ON >/dev/null
  cmake --build "$windows" -j"$jobs" --target zx_bench_catalogue zx_bench_users zx_bench_archive >/dev/null
fi
for bench in ${*:-catalogue users archive}; do
  echo "== $bench"
  bash "$here/$bench/run.sh" "$linux" "$windows"
done
