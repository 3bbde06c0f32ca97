"""Wall time of a command run on every node of a bid (`zelk ssh BID -- CMD`)
against the stand-in platform, with a stand-in `ssh` that sleeps one second
and records when it started and ended.

    /usr/bin/python3 bench/ssh_fan_out.py [--module-dir build/commands-release/python]
        [--nodes 64 200] [--iterations 3]

With at most 64 ssh children at once, 64 nodes take one round of the
stand-in (about one second) and 200 nodes take ceil(200 / 64) = 4 rounds
(about four seconds). `per round` is the median over that number of rounds;
`most at once` is the largest number of stand-ins whose recorded
start-to-end spans overlap.

    /usr/bin/python3 bench/ssh_fan_out.py --output-mib 0 256 [--nodes 2] [--module-dir DIR]

instead runs the command once per size with a stand-in `ssh` that prints
that many MiB of lines on every node, and gives the wall time, the peak
resident memory of the process that ran the module, the largest size its
temporary files in TMPDIR reached, and how the run ended.
"""

from __future__ import annotations

import argparse
import json
import math
import os
import statistics
import subprocess
import tempfile
import urllib.parse

from bench_runs import PYTHON, RELEASE_MODULE_DIR, TIMER, module_env, start_platform, stop_platform

import demo_data  # noqa: E402  (tests/e2e, put on the path by bench_runs)

STAND_IN_SSH = """#!/bin/sh
log="$(dirname "$0")/spans.log"
start=$(date +%s.%N)
sleep 1
echo "$start $(date +%s.%N)" >> "$log"
echo "done on $1"
"""

# Prints $ZELK_BENCH_MIB MiB of lines.
PRINTING_SSH = """#!/bin/sh
yes "a line of output from $1" | head -c "${ZELK_BENCH_MIB}M"
"""

# Runs the module once with standard output on /dev/null, looking at the
# files it holds open in TMPDIR meanwhile; its time, peak memory, largest
# file size and ending go to standard error as the last line.
MEMORY = r"""
import json, os, resource, sys, threading, time
import _zelk
argv = json.loads(sys.argv[1])
os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
tmpdir = os.environ["TMPDIR"].rstrip("/") + "/"
on_disk = 0
done = threading.Event()
def watch():
    global on_disk
    while not done.wait(0.05):
        for fd in os.listdir("/proc/self/fd"):
            try:
                if os.readlink(f"/proc/self/fd/{fd}").startswith(tmpdir):
                    on_disk = max(on_disk, os.stat(f"/proc/self/fd/{fd}").st_size)
            except OSError:
                pass
watcher = threading.Thread(target=watch)
watcher.start()
start = time.perf_counter()
try:
    ended = f"status {_zelk.run(argv)}"
except Exception as exc:
    ended = str(exc)
elapsed = time.perf_counter() - start
done.set()
watcher.join()
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(json.dumps({"seconds": elapsed, "peak_kib": peak, "on_disk": on_disk, "ended": ended}), file=sys.stderr)
"""


def bid_scenario(nodes: int) -> dict:
    now = demo_data.utc_now()
    instances = []
    for i in range(nodes):
        record = demo_data.instance(now, f"inst_{i}", f"node-{i}", "proj_training", "STATUS_RUNNING", bid_fid="bid_f1",
                                    hours=1)
        record["ssh_destination"] = f"node-{i}.example"
        instances.append(record)
    bid = demo_data.bid(now, "bid_f1", "fan-out", "proj_training", "Allocated", "it_h100x8", "us-central1-a",
                        [i["fid"] for i in instances], nodes, hours=2)
    ok = demo_data.ok
    return {"routes": [
        {"method": "GET", "path": "/v2/spot/bids", "query": urllib.parse.urlencode({"name": "fan-out"}),
         "responses": [ok({"data": [bid], "next_cursor": None})]},
        {"method": "GET", "path": "/v2/instances", "responses": [ok({"data": instances, "next_cursor": None})]},
    ]}


def most_at_once(spans: list[tuple[float, float]]) -> int:
    events = sorted([(start, 1) for start, _ in spans] + [(end, -1) for _, end in spans])
    running = most = 0
    for _, step in events:
        running += step
        most = max(most, running)
    return most


def run_env(module_dir: str, url: str, bin_dir: str) -> dict:
    env = module_env(module_dir, url)
    env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    return env


def stand_in(workdir: str, script: str) -> str:
    bin_dir = os.path.join(workdir, "bin")
    os.mkdir(bin_dir)
    ssh = os.path.join(bin_dir, "ssh")
    with open(ssh, "w") as f:
        f.write(script)
    os.chmod(ssh, 0o755)
    return bin_dir


def measure_output(module_dir: str, nodes: int, sizes: list[int]) -> None:
    print(f"{'nodes':>5} {'MiB per node':>12} {'wall time':>9} {'peak RSS':>9} {'on disk':>9}  ended")
    for mib in sizes:
        with tempfile.TemporaryDirectory() as workdir:
            bin_dir = stand_in(workdir, PRINTING_SSH)
            server, url = start_platform(bid_scenario(nodes), workdir)
            try:
                env = run_env(module_dir, url, bin_dir)
                env.update(ZELK_BENCH_MIB=str(mib), TMPDIR=workdir)
                argv = ["zelk", "ssh", "fan-out", "--no-wait", "--", "true"]
                err = subprocess.run([PYTHON, "-c", MEMORY, json.dumps(argv)], env=env, check=True,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
                figures = json.loads(err.splitlines()[-1])
            finally:
                stop_platform(server)
        print(f"{nodes:>5} {mib:>12} {figures['seconds']:>8.2f}s {figures['peak_kib'] / 1024:>6.0f} MB "
              f"{figures['on_disk'] / 2**20:>6.0f} MiB  {figures['ended']}")


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--module-dir", default=RELEASE_MODULE_DIR)
    parser.add_argument("--nodes", type=int, nargs="+", default=None)
    parser.add_argument("--iterations", type=int, default=3)
    parser.add_argument("--output-mib", type=int, nargs="+", default=None)
    args = parser.parse_args()
    module_dir = os.path.abspath(args.module_dir)
    if args.output_mib is not None:
        measure_output(module_dir, (args.nodes or [2])[0], args.output_mib)
        return
    args.nodes = args.nodes or [64, 200]

    print(f"{'nodes':>5} {'rounds':>6} {'median':>8} {'min':>8} {'max':>8} {'per round':>9} {'most at once':>12}")
    for nodes in args.nodes:
        with tempfile.TemporaryDirectory() as workdir:
            bin_dir = stand_in(workdir, STAND_IN_SSH)
            server, url = start_platform(bid_scenario(nodes), workdir)
            try:
                env = run_env(module_dir, url, bin_dir)
                argv = ["zelk", "ssh", "fan-out", "--no-wait", "--", "true"]
                out = subprocess.run([PYTHON, "-c", TIMER, json.dumps(argv), str(args.iterations)], env=env,
                                     check=True, capture_output=True, text=True).stdout
                times = json.loads(out)
            finally:
                stop_platform(server)
            with open(os.path.join(bin_dir, "spans.log")) as f:
                spans = [tuple(map(float, line.split())) for line in f if line.strip()]
        rounds = math.ceil(nodes / 64)
        median = statistics.median(times)
        print(f"{nodes:>5} {rounds:>6} {median:>7.2f}s {min(times):>7.2f}s {max(times):>7.2f}s "
              f"{median / rounds:>8.2f}s {most_at_once(spans):>12}")


if __name__ == "__main__":
    main()
