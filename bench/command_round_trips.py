"""Wall time of whole commands through the module against the stand-in
platform with a fixed delay on every answer, over the ideal number of
sequential round trips; and the start-up cost of a help call.

    /usr/bin/python3 bench/command_round_trips.py [--module-dir build/commands-release/python]
        [--iterations 20] [--delay 0.1]

`instance list` needs one round trip (bids, instance types and teammates in
flight together); `k8s list` needs three (projects, then every project's
clusters at once, then every cluster-owning project's instances at once).
Each command runs in one Python process that imports the module once; its
output goes to /dev/null.  Start-up compares `python3 -c pass` with a fresh
interpreter that imports the module and runs `zelk --help`.
"""

from __future__ import annotations

import argparse
import json
import os
import statistics
import subprocess
import tempfile
import time

from bench_runs import PYTHON, RELEASE_MODULE_DIR, TIMER, module_env, start_platform, stop_platform

import demo_data  # noqa: E402  (tests/e2e, put on the path by bench_runs)


def five_projects() -> dict:
    """Five projects, each with two clusters and four instances."""
    now = demo_data.utc_now()
    data = demo_data.account(now)
    data["projects"], data["clusters"], data["instances"] = [], {}, {}
    for n in range(1, 6):
        fid = f"proj_{n}"
        data["projects"].append({"fid": fid, "name": f"project-{n}", "created_at": demo_data.stamp(now, days=n)})
        ids = [f"inst_{n}_{i}" for i in range(4)]
        data["clusters"][fid] = [
            demo_data.cluster(now, f"clust_{n}_{c}", fid, f"k8s-{n}-{c}", "zone-a", "Available", ids[:2 + c],
                              hours=n + c)
            for c in range(2)]
        data["instances"][fid] = [demo_data.instance(now, i, i, fid, "STATUS_RUNNING", hours=1) for i in ids]
    return data


def time_command(module_dir: str, url: str, args: list[str], iterations: int) -> list[float]:
    out = subprocess.run([PYTHON, "-c", TIMER, json.dumps(["zelk", *args]), str(iterations)],
                         env=module_env(module_dir, url),
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def time_process(argv: list[str], env: dict, iterations: int) -> list[float]:
    times = []
    for _ in range(iterations):
        start = time.perf_counter()
        subprocess.run(argv, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return times


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--module-dir", default=RELEASE_MODULE_DIR)
    parser.add_argument("--iterations", type=int, default=20)
    parser.add_argument("--delay", type=float, default=0.1)
    args = parser.parse_args()
    module_dir = os.path.abspath(args.module_dir)

    with tempfile.TemporaryDirectory() as workdir:
        server, url = start_platform(demo_data.scenario_from(five_projects(), delay=args.delay), workdir)
        try:
            rows = []
            for command, ideal_trips in ((["instance", "list"], 1), (["k8s", "list"], 3)):
                times = time_command(module_dir, url, command, args.iterations)
                ideal = ideal_trips * args.delay
                median = statistics.median(times)
                rows.append((" ".join(command), ideal_trips, median, min(times), max(times), median / ideal))
        finally:
            stop_platform(server)

    print(f"delay {args.delay * 1000:.0f} ms per answer, {args.iterations} runs each")
    print(f"{'command':<14} {'trips':>5} {'median':>9} {'min':>9} {'max':>9} {'over ideal':>10}")
    for name, trips, median, low, high, ratio in rows:
        print(f"{name:<14} {trips:>5} {median * 1000:>7.1f}ms {low * 1000:>7.1f}ms {high * 1000:>7.1f}ms {ratio:>10.3f}")

    env = {k: v for k, v in os.environ.items() if not k.upper().endswith("_PROXY")}
    env["PYTHONPATH"] = module_dir
    bare = time_process([PYTHON, "-c", "pass"], env, args.iterations)
    help_call = time_process([PYTHON, "-c", "import _zelk; _zelk.run(['zelk', '--help'])"], env, args.iterations)
    added = statistics.median(help_call) - statistics.median(bare)
    print(f"start-up: python3 -c pass {statistics.median(bare) * 1000:.1f} ms, "
          f"help through the module {statistics.median(help_call) * 1000:.1f} ms, added {added * 1000:.1f} ms")


if __name__ == "__main__":
    main()
