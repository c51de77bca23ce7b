#!/bin/sh
# The compound-file benchmark in one run: writing and reading 200 streams of
# 1 MiB in 10 storages ("big") and 20,000 streams of 1 KiB ("small") with our
# engine, plain files (the floor), libgsf, olefile (reading only) and the
# platform under Wine; the median of three runs (one for the platform's
# small case, which takes minutes) with that run's peak memory.
#
#   bench/compound/run.sh LINUX_BUILD [WINDOWS_BUILD]
set -e
here=$(cd "$(dirname "$0")" && pwd)
linux=$(cd "${1:?usage: run.sh LINUX_BUILD [WINDOWS_BUILD]}" && pwd)
windows=${2:+$(cd "$2" && pwd)}
bench="$linux/bench/zx_bench_compound"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 -o "$work/gsf_bench" "$here/gsf_bench.c" $(pkg-config --cflags --libs libgsf-1)

# One measurement: prints "MB/s peak-KB" for a command that prints "seconds MB/s".
measure() {
  /usr/bin/time -f "%M" -o "$work/rss" "$@" > "$work/out" 2> "$work/err" || { echo "failed failed"; return; }
  echo "$(cut -d' ' -f2 "$work/out") $(cat "$work/rss")"
}
# The median of three by speed, with the peak memory of that run.
runs=3
median() {
  for run in $(seq 1 $runs); do
    [ -n "$clean" ] && rm -rf $clean
    measure "$@"
  done | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

printf "%-34s %12s %12s %12s %12s\n" "" "write MB/s" "write peak" "read MB/s" "read peak"
for workload in big small; do
  echo "--- $workload: $( [ $workload = big ] && echo '200 x 1 MiB in 10 storages' || echo '20,000 x 1 KiB')"
  row() {
    label=$1 w=$2 r=$3
    printf "%-34s %12s %10s KB %12s %10s KB\n" "$label" ${w% *} ${w#* } ${r% *} ${r#* }
  }
  clean="$work/files"; w=$(median "$bench" write files $workload "$work/files"); clean=""
  r=$(median "$bench" read files $workload "$work/files")
  row "plain files (floor)" "$w" "$r"
  clean="$work/ours.cfb"; w=$(median "$bench" write engine $workload "$work/ours.cfb"); clean=""
  r=$(median "$bench" read engine $workload "$work/ours.cfb")
  row "ours (engine)" "$w" "$r"
  clean="$work/gsf.cfb"; w=$(median "$work/gsf_bench" write $workload "$work/gsf.cfb"); clean=""
  r=$(median "$work/gsf_bench" read $workload "$work/gsf.cfb")
  row "libgsf (its own file)" "$w" "$r"
  r=$(median "$work/gsf_bench" read $workload "$work/ours.cfb")
  row "libgsf reading ours" "- -" "$r"
  r=$(median /usr/bin/python3 "$here/olefile_bench.py" $workload "$work/ours.cfb")
  row "olefile reading ours" "- -" "$r"
  if [ -n "$windows" ] && [ -x "$windows/bench/zx_bench_compound.exe" ]; then
    exe="$windows/bench/zx_bench_compound.exe"
    WINEPREFIX="$windows/wineprefix" /usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null &
    sleep 1
    wpath="Z:$(echo "$work/wine.cfb" | tr / '\\\\')"
    # The platform's sibling handling is quadratic: one run of the small case.
    [ $workload = small ] && runs=1
    clean="$work/wine.cfb"; w=$(median env WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all /usr/lib/wine/wine64 "$exe" write stg $workload "$wpath"); clean=""
    r=$(median env WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all /usr/lib/wine/wine64 "$exe" read stg $workload "$wpath")
    row "platform under Wine (direct, 512)" "$w" "$r"
    wours="Z:$(echo "$work/ours.cfb" | tr / '\\\\')"
    r=$(median env WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all /usr/lib/wine/wine64 "$exe" read stg $workload "$wours")
    row "platform under Wine reading ours" "- -" "$r"
    runs=3
    WINEPREFIX="$windows/wineprefix" /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  fi
done
