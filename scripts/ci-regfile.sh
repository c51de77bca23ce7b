#!/bin/sh
# CI check of the registry-file reader beyond ctest: a fuzz run under
# AddressSanitizer and UBSan, from a small corpus and the repository's own
# registry files.
#
#   scripts/ci-regfile.sh
# Environment: ZX_FUZZ_SECONDS (default 60), the fuzzing time; the whole run,
# loading the corpus among it, is cut off two minutes after that.
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fuzz_run() {
  "$root/fuzz/build.sh" "$work/fuzz" reg_fuzzer >/dev/null &&
    mkdir -p "$work/corpus" &&
    (cd "$work" && timeout $((${ZX_FUZZ_SECONDS:-60} + 120)) "$work/fuzz/reg_fuzzer" -max_total_time="${ZX_FUZZ_SECONDS:-60}" -max_len=8192 \
      -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      "$work/corpus" "$root/fuzz/reg-corpus" "$root/tests/data/regfile" "$root/sample" >"$work/fuzz.log" 2>&1
    status=$?  # the fuzzer's own (124: cut off by the time box): a broken rule, a crash, a leak or a timeout fails the run
    tail -12 "$work/fuzz.log"
    exit $status)
}
echo "== reg fuzz run"
if fuzz_run; then
  echo "== reg fuzz run: passed"
  echo "ci-regfile: 1 passed, 0 failed"
else
  echo "== reg fuzz run: FAILED"
  echo "ci-regfile: 0 passed, 1 failed"
  exit 1
fi
