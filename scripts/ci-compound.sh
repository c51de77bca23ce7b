#!/bin/sh
# CI checks of the compound-file engine beyond ctest: the crash test with
# more kill points, interoperation with olefile and gsf on a larger tree
# (20,000 siblings, 10 storages of 1 MiB streams), and a short fuzz run
# under AddressSanitizer and UBSan.
#
#   scripts/ci-compound.sh [LINUX_BUILD_DIR]     (default $ZX_LINUX_BUILD, else build/linux)
# Environment: ZX_FUZZ_SECONDS (default 60), the fuzzing time; the whole run,
# loading the corpus among it, is cut off two minutes after that.
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${ZX_LINUX_BUILD:-$root/build/linux}}
tool="$build/tools/zexedbase"
tests="$build/tests/zx_test_compound"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
step() {
  name=$1
  shift
  echo "== $name"
  if "$@"; then
    passed=$((passed + 1))
    echo "== $name: passed"
  else
    failed=$((failed + 1))
    echo "== $name: FAILED"
  fi
}

crash_test() {
  "$tests" --gtest_filter='CrashSafety.*:ProcessSharing.*' --gtest_repeat=3 --gtest_brief=1
}

make_tree() {
  /usr/bin/python3 - "$1" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(10):
    os.makedirs(os.path.join(root, "storage%d" % d))
    for s in range(4):
        with open(os.path.join(root, "storage%d" % d, "stream%d" % s), "wb") as f:
            f.write((bytes(range(256)) * 4100)[d * 4 + s:][:1 << 20])
os.makedirs(os.path.join(root, "siblings"))
for i in range(20000):
    with open(os.path.join(root, "siblings", "n%05d" % i), "wb") as f:
        f.write(bytes([i & 0xFF]) * (i % 300))
PY
}

ours_in_peers() {
  make_tree "$work/tree" &&
    "$tool" --root "$work/root" cfb pack "$work/tree" "$work/ours.cfb" &&
    /usr/bin/python3 "$root/tests/compound/peer_check.py" "$work/ours.cfb" "$work/tree"
}

peers_in_ours() {
  (cd "$work/tree" && gsf createole "$work/gsf.cfb" storage0 storage1 siblings >/dev/null 2>&1) &&
    "$tool" --root "$work/root" cfb unpack "$work/gsf.cfb" "$work/back" &&
    mkdir -p "$work/expected" && cp -r "$work/tree/storage0" "$work/tree/storage1" "$work/tree/siblings" "$work/expected/" &&
    diff -r "$work/expected" "$work/back"
}

fuzz_run() {
  "$root/fuzz/build.sh" "$work/fuzz" cfb_fuzzer >/dev/null &&
    mkdir -p "$work/corpus" &&
    (cd "$work" && timeout $((${ZX_FUZZ_SECONDS:-60} + 120)) "$work/fuzz/cfb_fuzzer" -max_total_time="${ZX_FUZZ_SECONDS:-60}" -max_len=65536 \
      -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      "$work/corpus" "$root/fuzz/corpus" "$root/tests/data/compound/hostile" "$root/tests/data/compound" \
      >"$work/fuzz.log" 2>&1
    status=$?  # the fuzzer's own (124: cut off by the time box): a crash, a leak or a timeout fails the step
    tail -12 "$work/fuzz.log"
    keep_findings
    exit $status)
}

# An input the fuzzer failed on outlives the run's scratch folder: kept in
# the build folder and printed whole (base64), so that a failure in CI can
# be replayed (cfb_fuzzer FILE).
keep_findings() {
  for found in "$work"/crash-* "$work"/oom-* "$work"/leak-* "$work"/timeout-*; do
    [ -f "$found" ] || continue
    mkdir -p "$build/fuzz-findings" && cp "$found" "$build/fuzz-findings/"
    echo "the input is kept as $build/fuzz-findings/$(basename "$found"); its bytes in base64:"
    base64 -w0 "$found"
    echo
  done
}

step "crash test" crash_test
step "our files in olefile and gsf" ours_in_peers
step "gsf files in ours" peers_in_ours
step "fuzz run" fuzz_run
echo "ci-compound: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
