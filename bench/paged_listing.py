"""What a listing that never ends costs: `instance list` against a stand-in
platform whose every bid page is one bid of PAGE MiB with a cursor never
sent before. Gives the pages requested, the wall time, the peak resident
memory of the process that ran the module, and how the run ended.

    /usr/bin/python3 bench/paged_listing.py [--module-dir build/commands-release/python]
        [--page-mib 4] [--address-space-gib 8]

The run's address space is capped (8 GiB unless told), so a build that keeps
every page ends when it runs out instead of taking the machine's memory.
"""

from __future__ import annotations

import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
E2E = os.path.join(ROOT, "tests", "e2e")
sys.path.insert(0, E2E)

import demo_data  # noqa: E402
from command_round_trips import PYTHON, module_env, start_platform  # noqa: E402

# Runs `instance list` once with the address space capped; its time, peak
# memory and outcome go to standard error as the last line. The peak is the
# process's own high-water mark (VmHWM): ru_maxrss would carry over the peak
# of the process that started it, which may have built large answers.
RUN = r"""
import json, os, resource, sys, time
limit = int(sys.argv[1])
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
import _zelk
os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
start = time.perf_counter()
try:
    outcome = "status %d" % _zelk.run(["zelk", "instance", "list"])
except BaseException as exc:
    outcome = "%s: %s" % (type(exc).__name__, exc)
elapsed = time.perf_counter() - start
with open("/proc/self/status") as f:
    peak = next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
print(json.dumps({"seconds": elapsed, "peak_kib": peak, "outcome": outcome}), file=sys.stderr)
"""


def scenario(page_mib: int) -> dict:
    big = demo_data.served(demo_data.account()["bids"])[0]
    big["name"] = "n" * (page_mib << 20)
    return {"routes": [
        {"method": "GET", "path": "/v2/spot/bids", "endless_pages": [big]},
        {"method": "GET", "path": "/v2/instance-types", "responses": [{"json": []}]},
        {"method": "GET", "path": "/v2/me/teammates", "responses": [{"json": []}]},
    ]}


def run_capped(module_dir: str, url: str, address_space: int) -> dict:
    """Runs RUN with the module in `module_dir` against the platform at `url`,
    its address space capped at `address_space` bytes; gives its figures."""
    err = subprocess.run([PYTHON, "-c", RUN, str(address_space)], env=module_env(os.path.abspath(module_dir), url),
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    return json.loads(err.splitlines()[-1])


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--module-dir", default=os.path.join(ROOT, "build", "commands-release", "python"))
    parser.add_argument("--page-mib", type=int, default=4)
    parser.add_argument("--address-space-gib", type=int, default=8)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as workdir:
        record_file = os.path.join(workdir, "requests.jsonl")
        server, url = start_platform(scenario(args.page_mib), workdir, record_file=record_file)
        try:
            figures = run_capped(args.module_dir, url, args.address_space_gib << 30)
        finally:
            server.terminate()
            server.wait()
        with open(record_file) as f:
            pages = sum(1 for line in f if json.loads(line)["target"].startswith("/v2/spot/bids"))
    print(f"pages requested: {pages}")
    print(f"wall time:       {figures['seconds']:.2f} s")
    print(f"peak RSS:        {figures['peak_kib'] / 1024:.0f} MB")
    print(f"outcome:         {figures['outcome'][:200]}")


if __name__ == "__main__":
    main()
