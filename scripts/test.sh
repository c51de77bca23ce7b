#!/usr/bin/env bash
# Installs what is missing, builds every build and runs every test: ctest of
# the Linux build, ctest of both Windows builds (x64, x86) under Wine, ctest of the Linux
# build once more with AddressSanitizer and UndefinedBehaviorSanitizer, and
# each extra check script scripts/ci-*.sh. Exits non-zero on any failure; the last line sums
# everything up as "N passed, N failed".
set -uo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# ZX_BUILD_ROOT moves build/ elsewhere (e.g. to keep several trees apart).
builds=${ZX_BUILD_ROOT:-$repo/build}
cd "$repo"
jobs=${ZX_JOBS:-$(nproc)}
logs="$builds/test-logs"

passed=0
failed=0
problems=()

# Whatever happens, leave no wineserver of this run behind.
stop_wine() {
  local build
  for build in windows windows32; do
    if [ -d "$builds/$build/wineprefix" ]; then
      "$repo/cmake/wine-server.sh" stop "$builds/$build/wineprefix" || true
    fi
  done
}
trap stop_wine EXIT

bash "$repo/scripts/install-deps.sh" || { echo "test.sh: installing the packages failed" >&2; exit 1; }
mkdir -p "$logs"

# Runs ctest in one build folder and adds its counts.
run_ctest() {
  local name=$1 dir=$2 log="$logs/ctest-$1.log"
  echo "=== ctest: $name build"
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure --no-tests=error 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$summary" ]; then
    local fails total
    fails=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$summary")
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
    passed=$((passed + total - fails))
    failed=$((failed + fails))
    ((fails == 0)) || problems+=("ctest $name: $fails of $total failed")
  else
    failed=$((failed + 1))
    problems+=("ctest $name: no summary (status $status)")
  fi
  if ((status != 0)) && [ -n "$summary" ] && ((fails == 0)); then
    failed=$((failed + 1))
    problems+=("ctest $name: exit status $status")
  fi
  report_skips "$name" "$dir/Testing/Temporary/LastTest.log"
}

# What the test programs of a ctest run skipped, and why, in their own words
# (GoogleTest's "Skipped" and the reason after it): a skip passes, so it is
# said here.
report_skips() {
  local name=$1 log=$2
  [ -f "$log" ] || return 0
  tr -d '\r' <"$log" | awk -v build="$name" '
    / Skipped$/ { reason = ""; getline reason; next }
    /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ { print "skipped (" build "): " $4 ": " reason; reason = "" }'
}

for build in linux windows windows32 sanitize; do
  echo "=== build: $build"
  if bash "$repo/scripts/build.sh" "$build" 2>&1 | tee "$logs/build-$build.log"; then
    case "$build" in
      sanitize) run_ctest "$build" "$builds/linux-sanitize" ;;
      *) run_ctest "$build" "$builds/$build" ;;
    esac
  else
    failed=$((failed + 1))
    problems+=("build $build failed (log: $logs/build-$build.log)")
  fi
done

# Extra checks that other parts of the project add; each counts as one test.
export ZX_LINUX_BUILD="$builds/linux" ZX_WINDOWS_BUILD="$builds/windows" ZX_WINDOWS32_BUILD="$builds/windows32"
shopt -s nullglob
for check in "$repo"/scripts/ci-*.sh; do
  name=$(basename "$check" .sh)
  echo "=== check: $name"
  if bash "$check" 2>&1 | tee "$logs/$name.log"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    problems+=("$name failed (log: $logs/$name.log)")
  fi
done

echo
for problem in "${problems[@]}"; do echo "FAILED: $problem"; done
echo "test.sh: the whole run took $((SECONDS / 60)) min $((SECONDS % 60)) s"
echo "$passed passed, $failed failed"
((failed == 0))
