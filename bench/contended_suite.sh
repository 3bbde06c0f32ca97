#!/usr/bin/env bash
# Runs a build tree's whole ctest suite as scripts/test runs it (-j the number
# of processors), beside busy loops or on its own, and shows how close its
# slowest entries came to their time limits.
#
#   bench/contended_suite.sh [-b BUSY] [-n SLOWEST] [-j JOBS] [-d DIR] [-o KEEP] [-- CTEST_ARGUMENT...]
#
# BUSY (4) endless loops a processor run while ctest does, neither pinned nor
# niced: they compete for the processors on equal terms with the tests, as
# the other builds did on the machine where an entry ran into its limit, so a
# test gets about the share of a processor that it got there. (Loops at
# niceness 19 would step aside for the tests and show nothing of that;
# contended_units.sh is the one for that harsher case.) BUSY 0 runs the suite
# on its own, for the quiet figures. ctest runs JOBS entries at once (the
# number of processors) over the tree DIR (build/debug); scripts/test's
# sanitizer options are set for every tree, which only a sanitized tree reads.
# CTEST_ARGUMENTs go to ctest as they are (-R, -E, ...).
#
# The tree is only read: ctest runs from a scratch folder that holds a copy
# of the tree's test list and of its cost data (so that entries start in the
# order they would start in the tree), and writes its logs there. Its TMPDIR
# is a folder in there too, so that what the tests leave in theirs (all that
# a test ended by a signal had made) goes with the scratch folder. The times
# are ctest's own (its JUnit report for each entry, its "Total Test time" for
# the whole run), the limits each entry's TIMEOUT property. Prints the wall
# time, the load average before and after the run and the highest seen
# during it (sampled every 5 s and at its end), and the SLOWEST (15) entries
# against their limits (those that took the largest fraction of it first)
# with their time, limit and that fraction, marking each that took more than
# a tenth of its limit on its own (BUSY 0) or more than a third beside loops.
# KEEP, a folder, gets ctest's log, its JUnit report and the test list
# with the limits. Exits 1 when an entry failed or was marked.
#
# Ended by SIGINT, SIGTERM or SIGHUP, it ends ctest with every test it
# started, then the loops, and removes the scratch folder once they are gone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
busy=4
slowest=15
jobs=$(nproc)
dir="$root/build/debug"
keep=""
while getopts "b:n:j:d:o:" option; do
  case $option in
    b) busy=$OPTARG ;;
    n) slowest=$OPTARG ;;
    j) jobs=$OPTARG ;;
    d) dir=$(cd "$OPTARG" && pwd) ;;
    o) keep=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ -f "$dir/CTestTestfile.cmake" ] || {
  echo "no ctest suite in $dir" >&2
  exit 2
}

scratch=$(mktemp -d)
# mktemp names it under a relative TMPDIR as relative, and the tests, which
# run in folders of their own, are given a TMPDIR inside it. That TMPDIR is
# as /tmp is, for the tests that drop to another user and make files there:
# every user may make files in it, and get to it through the scratch folder.
case $scratch in /*) ;; *) scratch="$PWD/$scratch" ;; esac
chmod 711 "$scratch"
loops=()
sampler=""
ctest_pid=""

# PID and every process descended from it, one a line.
descendants() {
  ps -e -o pid= -o ppid= | awk -v root="$1" '
    { parent[$1] = $2 }
    END {
      tree[root] = 1
      do {
        grown = 0
        for (pid in parent)
          if (!(pid in tree) && (parent[pid] in tree)) { tree[pid] = 1; grown = 1 }
      } while (grown)
      for (pid in tree) print pid
    }'
}

# Ends PID, the process group it leads if it leads one, and every process
# descended from it, and returns once they are gone. They are stopped first,
# so that none starts another while they are listed: a test that started a
# session of its own is out of the group, and once its parent is gone it is
# no longer found below PID either.
end_tree() {
  local pids alive deadline
  kill -STOP -- "-$1" 2>/dev/null || true
  mapfile -t pids < <(descendants "$1")
  kill -STOP "${pids[@]}" 2>/dev/null || true
  mapfile -t pids < <(descendants "$1")
  kill -TERM -- "-$1" "${pids[@]}" 2>/dev/null || true
  kill -CONT -- "-$1" "${pids[@]}" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  # The others are not this shell's children and cannot be waited for. A
  # zombie is gone as far as the scratch folder goes, and may stay one where
  # nothing reaps orphans. Those left after 10 s are killed.
  deadline=$((SECONDS + 10))
  while [ "$SECONDS" -lt "$deadline" ]; do
    alive=$(ps -e -o pid= -o pgid= -o stat= | awk -v group="$1" -v listed=" ${pids[*]} " '
      $3 !~ /^Z/ && ($2 == group || index(listed, " " $1 " ")) { alive++ } END { print alive + 0 }')
    [ "$alive" -gt 0 ] || return 0
    sleep 0.1
  done
  kill -KILL -- "-$1" "${pids[@]}" 2>/dev/null || true
}

# Ends the sampler and the loops.
end_load() {
  [ -z "$sampler" ] || end_tree "$sampler"
  sampler=""
  [ ${#loops[@]} -eq 0 ] || kill "${loops[@]}" 2>/dev/null || true
  [ ${#loops[@]} -eq 0 ] || wait "${loops[@]}" 2>/dev/null || true
  loops=()
}

end() {
  # A signal between ctest's start and the assignment of its pid finds
  # the pid in $! alone.
  [ "$ctest_pid" != starting ] || ctest_pid=$!
  [ -z "$ctest_pid" ] || end_tree "$ctest_pid"
  ctest_pid=""
  end_load
  rm -rf "$scratch"
}
# Ends the run on the signal $1, then by it, so that the caller sees the
# signal and not an exit status.
end_by() {
  trap - EXIT "$1"
  end
  kill "-$1" $$
}
trap end EXIT
trap 'end_by INT' INT
trap 'end_by TERM' TERM
trap 'end_by HUP' HUP
cp "$dir/CTestTestfile.cmake" "$scratch/"
mkdir -p "$scratch/Testing/Temporary"
mkdir -m 1777 "$scratch/tmp"
[ ! -f "$dir/Testing/Temporary/CTestCostData.txt" ] ||
  cp "$dir/Testing/Temporary/CTestCostData.txt" "$scratch/Testing/Temporary/"

loop_count=$((busy * $(nproc)))
for _ in $(seq "$loop_count"); do
  sh -c 'while :; do :; done' &
  loops+=($!)
done
(while :; do
  cut -d' ' -f1 /proc/loadavg >>"$scratch/load"
  sleep 5
done) &
sampler=$!

before=$(cut -d' ' -f1-3 /proc/loadavg)
if [ "$busy" -eq 0 ]; then
  echo "ctest -j $jobs over $dir on its own"
else
  echo "ctest -j $jobs over $dir beside $loop_count busy loops ($busy a processor, niceness 0)"
fi
status=0
# ctest runs in the background, so that a signal runs the traps at once
# rather than once ctest is done, and leads a session of its own (a script
# has no other way to give it a process group), so that its tests end with
# it. It and its tests get SIGINT and SIGQUIT as a foreground ctest does,
# not ignored as a background job gets them.
ctest_pid=starting
(
  trap - INT QUIT
  TMPDIR="$scratch/tmp" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    exec setsid ctest --test-dir "$scratch" -j "$jobs" --output-junit "$scratch/junit.xml" "$@"
) >"$scratch/ctest.log" 2>&1 &
ctest_pid=$!
wait "$ctest_pid" || status=$?
ctest_pid=""
after=$(cut -d' ' -f1-3 /proc/loadavg)
end_load
# The load still rises at the end of a run that rose all along: without the
# end reading the highest could be below it.
echo "${after%% *}" >>"$scratch/load"

sed -n 's/^Total Test time (real) = *\(.*\)/wall time: \1/p' "$scratch/ctest.log"
echo "load average: $before before, $after after, $(sort -n "$scratch/load" | tail -n 1) at the highest"
grep -E '^[0-9]+% tests passed' "$scratch/ctest.log" || true
sed -n '/^The following tests FAILED:/,$p' "$scratch/ctest.log"

if [ "$busy" -eq 0 ]; then bound=10; else bound=3; fi
ctest --test-dir "$scratch" --show-only=json-v1 >"$scratch/tests.json"
/usr/bin/python3 - "$scratch/junit.xml" "$scratch/tests.json" "$slowest" "$bound" <<'EOF' || status=1
import json
import sys
import xml.etree.ElementTree as ET

junit, tests, slowest, bound = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
limits = {}
for test in json.load(open(tests))["tests"]:
    for prop in test.get("properties", []):
        if prop["name"] == "TIMEOUT":
            limits[test["name"]] = float(prop["value"])
rows = []
for case in ET.parse(junit).getroot().iter("testcase"):
    seconds, name = float(case.get("time", 0)), case.get("name")
    limit = limits.get(name)
    rows.append((seconds / limit if limit else 0.0, seconds, name, limit))
rows.sort(reverse=True)
print(f"the {min(slowest, len(rows))} of {len(rows)} entries nearest their limits "
      f"(marked: more than 1/{bound} of it):")
print(f"{'time':>9}  {'limit':>7}  {'share':>6}  entry")
marked = 0
for rank, (share, seconds, name, limit) in enumerate(rows):
    over = share > 1 / bound
    marked += over
    if rank < slowest:
        shown_limit = f"{limit:.0f} s" if limit else "none"
        print(f"{seconds:7.2f} s  {shown_limit:>7}  {share:6.1%}  {name}{'  <-- over' if over else ''}")
if marked:
    print(f"{marked} entries took more than 1/{bound} of their limit")
sys.exit(1 if marked else 0)
EOF
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  cp "$scratch/ctest.log" "$scratch/junit.xml" "$scratch/tests.json" "$keep/"
fi
exit $((status != 0))
