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

# What each stage cost: its wall time and the CPU time (user and system) of
# the processes it waited for (a wineserver runs apart and is not counted),
# said after the stage and listed at the end, in the order the stages ended.
ticks=$(getconf CLK_TCK)
child_ticks() {  # PID (of a shell of this run)
  local stat
  read -ra stat <"/proc/$1/stat"
  echo $((stat[15] + stat[16]))
}
took() {  # NAME WALL_SECONDS CPU_TICKS
  local cpu=$(($3 / ticks))
  printf '%-26s %3d min %2d s wall, %4d min %2d s CPU' "$1" $(($2 / 60)) $(($2 % 60)) $((cpu / 60)) $((cpu % 60))
}

# Runs one stage in a subshell of its own, which counts the CPU time of its
# processes alone: its output goes to LOG and to the terminal, its cost to
# the table; it ends with the command's status.
stage() {  # NAME LOG COMMAND...
  local name=$1 log=$2
  shift 2
  (
    me=$BASHPID begin=$SECONDS
    cpu=$(child_ticks "$me")
    "$@" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    line=$(took "$name" $((SECONDS - begin)) $(($(child_ticks "$me") - cpu)))
    echo "$line" >>"$logs/stages.txt"
    echo "=== took: $line"
    exit "$status"
  )
}

# A stage that waits on Wine more than it computes runs beside the next
# build: started here with its output in its log only, and collected (its
# log shown, its status returned) by collect.
declare -A background=()
stage_beside() {  # NAME LOG COMMAND...
  stage "$@" >/dev/null &
  background[$1]="$! $2"
}
collect() {  # NAME
  local pid log status=0
  read -r pid log <<<"${background[$1]}"
  unset "background[$1]"
  wait "$pid" || status=$?
  echo "=== $1 (ran beside the stages above; its output from $log):"
  cat "$log"
  echo "=== took: $(grep -F "$1 " "$logs/stages.txt" | tail -n 1)"
  return "$status"
}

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

mkdir -p "$logs"
: >"$logs/stages.txt"
stage install-deps "$logs/install-deps.log" bash "$repo/scripts/install-deps.sh" ||
  { echo "test.sh: installing the packages failed" >&2; exit 1; }

# ctest in one build folder, as a stage: its log is $logs/ctest-NAME.log.
ctest_of() {  # DIR
  ctest --test-dir "$1" -j"$jobs" --output-on-failure --no-tests=error
}
run_ctest() {  # NAME DIR
  echo "=== ctest: $1 build"
  stage "ctest $1" "$logs/ctest-$1.log" ctest_of "$2"
}
ctest_beside() {  # NAME DIR
  echo "=== ctest: $1 build, beside what follows (log: $logs/ctest-$1.log)"
  stage_beside "ctest $1" "$logs/ctest-$1.log" ctest_of "$2"
}

# Adds the counts of a ctest run that ended with STATUS.
count_ctest() {  # NAME DIR STATUS
  local name=$1 dir=$2 status=$3 log="$logs/ctest-$1.log"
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

build() {  # NAME
  echo "=== build: $1"
  stage "build $1" "$logs/build-$1.log" bash "$repo/scripts/build.sh" "$1" && return 0
  failed=$((failed + 1))
  problems+=("build $1 failed (log: $logs/build-$1.log)")
  return 1
}
folder_of() { if [ "$1" = sanitize ]; then echo "$builds/linux-sanitize"; else echo "$builds/$1"; fi; }

# The builds one after the other, each with all the processors; the suites
# under Wine, which mostly wait on Wine's processes, each beside the next
# build (the 64-bit one beside the 32-bit build, the 32-bit one beside the
# sanitizer build). Each suite uses its own build folder and Wine prefix.
status=0
for name in linux windows windows32 sanitize; do
  built=0
  build "$name" && built=1
  case "$name" in
    windows32) if [ -n "${background[ctest windows]:-}" ]; then
                 status=0; collect "ctest windows" || status=$?; count_ctest windows "$(folder_of windows)" "$status"
               fi ;;
  esac
  ((built)) || continue
  case "$name" in
    windows | windows32) ctest_beside "$name" "$(folder_of "$name")" ;;
    *) status=0; run_ctest "$name" "$(folder_of "$name")" || status=$?; count_ctest "$name" "$(folder_of "$name")" "$status" ;;
  esac
done
for name in windows windows32; do
  if [ -n "${background[ctest $name]:-}" ]; then
    status=0; collect "ctest $name" || status=$?; count_ctest "$name" "$(folder_of "$name")" "$status"
  fi
done

# Extra checks that other parts of the project add; each counts as one test.
export ZX_LINUX_BUILD="$builds/linux" ZX_WINDOWS_BUILD="$builds/windows" ZX_WINDOWS32_BUILD="$builds/windows32"
shopt -s nullglob
count_check() {  # NAME STATUS
  if (($2 == 0)); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    problems+=("$1 failed (log: $logs/$1.log)")
  fi
}
# The other build types compile while the other checks, which run Wine's
# and the tool's processes more than the compiler, run one after the other.
for check in "$repo"/scripts/ci-*.sh; do
  name=$(basename "$check" .sh)
  if [ "$name" = ci-build-types ]; then
    echo "=== check: $name, beside the other checks (log: $logs/$name.log)"
    stage_beside "$name" "$logs/$name.log" bash "$check"
    continue
  fi
  echo "=== check: $name"
  status=0
  stage "$name" "$logs/$name.log" bash "$check" || status=$?
  count_check "$name" "$status"
done
if [ -n "${background[ci-build-types]:-}" ]; then
  status=0
  collect ci-build-types || status=$?
  count_check ci-build-types "$status"
fi

echo
echo "What each stage took ($jobs jobs, $(nproc) processors), in the order the stages ended:"
sed 's/^/  /' "$logs/stages.txt"
for problem in "${problems[@]}"; do echo "FAILED: $problem"; done
cpu=$(($(child_ticks $$) / ticks))
echo "test.sh: the whole run took $((SECONDS / 60)) min $((SECONDS % 60)) s ($((cpu / 60)) min $((cpu % 60)) s CPU)"
echo "$passed passed, $failed failed"
((failed == 0))
