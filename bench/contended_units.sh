#!/usr/bin/env bash
# Runs unit test binaries again and again on one processor that busy loops
# share, so that a test which expects a child, a thread or a timer to act
# within a short time shows as a failure.
#
#   bench/contended_units.sh [-n RUNS] [-b BUSY] [-c CPU] [-p NICE] [-d DIR] [-f FILTER] [BINARY...]
#
# RUNS rounds (20) of every BINARY (the binaries whose tests start children,
# threads or timers: unit_util unit_term unit_platform_access unit_http
# unit_commands) from DIR (build/debug), each pinned with taskset to CPU
# (the last one) beside BUSY (4) endless loops pinned there too, at the
# niceness NICE (19: the loops take nearly all of the processor, and a child
# or thread of a test waits its turn far longer than an equal share would
# make it); FILTER, a --gtest_filter, runs only those tests of each. Prints one
# line a binary (runs, failed runs, wall time) and every test that failed
# with the number of runs it failed in; exits 1 when any run failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=20
busy=4
cpu=$(($(nproc) - 1))
dir="$root/build/debug"
filter="*"
niceness=19
while getopts "n:b:c:p:d:f:" option; do
  case $option in
    n) runs=$OPTARG ;;
    b) busy=$OPTARG ;;
    c) cpu=$OPTARG ;;
    p) niceness=$OPTARG ;;
    d) dir=$OPTARG ;;
    f) filter=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
binaries=("$@")
[ ${#binaries[@]} -gt 0 ] || binaries=(unit_util unit_term unit_platform_access unit_http unit_commands)

logs=$(mktemp -d)
loops=()
end() {
  [ ${#loops[@]} -eq 0 ] || kill "${loops[@]}" 2>/dev/null || true
  rm -rf "$logs"
}
trap end EXIT
for _ in $(seq "$busy"); do
  taskset -c "$cpu" sh -c 'while :; do :; done' &
  loops+=($!)
done

echo "$runs runs of each binary ($filter) at niceness $niceness on CPU $cpu beside $busy busy loops" \
  "(load average: $(cut -d' ' -f1-3 /proc/loadavg))"
failed_any=0
for binary in "${binaries[@]}"; do
  failed=0
  started=$(date +%s)
  for run in $(seq "$runs"); do
    if ! taskset -c "$cpu" nice -n "$niceness" "$dir/$binary" --gtest_brief=1 --gtest_filter="$filter" >"$logs/$binary.$run" 2>&1; then
      failed=$((failed + 1))
      # A binary that died without a report still counts, under its own name.
      grep -q '^\[  FAILED  \] [A-Za-z]' "$logs/$binary.$run" ||
        echo "[  FAILED  ] $binary (ended without a report)" >>"$logs/$binary.$run"
    else
      rm "$logs/$binary.$run"
    fi
  done
  echo "$binary: $failed of $runs runs failed ($(($(date +%s) - started)) s)"
  [ "$failed" -eq 0 ] || failed_any=1
done
if [ "$failed_any" -ne 0 ]; then
  echo "failed tests (runs):"
  for log in "$logs"/*; do
    sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$log" | grep -v '^[0-9]' | sort -u
  done | sort | uniq -c | sort -rn
fi
exit "$failed_any"
