"""What the benchmark scripts share: the interpreter, the stand-in platform
started on a scenario, the environment a run of the module gets, and the
two ways a script runs the module (timed over iterations, or once with its
address space capped and its peak memory read). Each script imports this
module; no script imports another.

Importing it also puts tests/e2e on the module path, for `demo_data` and
`output_scenarios` (the answers and platforms the tests serve too).
"""

from __future__ import annotations

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
from typing import Callable

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
E2E = os.path.join(ROOT, "tests", "e2e")
if E2E not in sys.path:
    sys.path.insert(0, E2E)

# Defined beside the answers that use them; the scripts take them from here.
from output_scenarios import JSON_TYPE, MIB  # noqa: E402,F401

PYTHON = "/usr/bin/python3"
RELEASE_MODULE_DIR = os.path.join(ROOT, "build", "commands-release", "python")

# Runs one command `iterations` times in this process and prints the wall
# times in seconds as a JSON list.
TIMER = r"""
import json, os, sys, time
import _zelk
argv, iterations = json.loads(sys.argv[1]), int(sys.argv[2])
null = os.open(os.devnull, os.O_WRONLY)
saved = os.dup(1)
times = []
for _ in range(iterations):
    os.dup2(null, 1)
    start = time.perf_counter()
    status = _zelk.run(argv)
    elapsed = time.perf_counter() - start
    os.dup2(saved, 1)
    assert status == 0, status
    times.append(elapsed)
print(json.dumps(times))
"""

# Runs one command once with the address space capped and standard output on
# /dev/null; its time, peak memory and outcome go to standard error as the
# last line. The peak is the process's own high-water mark (VmHWM):
# ru_maxrss would carry over the peak of the process that started it, which
# may have built large answers.
CAPPED = r"""
import json, os, resource, sys, time
limit, argv = int(sys.argv[1]), json.loads(sys.argv[2])
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
import _zelk
os.dup2(os.open(os.devnull, os.O_WRONLY), 1)
start = time.perf_counter()
try:
    outcome = "status %d" % _zelk.run(argv)
except BaseException as exc:
    outcome = "%s: %s" % (type(exc).__name__, exc)
elapsed = time.perf_counter() - start
with open("/proc/self/status") as f:
    peak = next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
print(json.dumps({"seconds": elapsed, "peak_kib": peak, "outcome": outcome}), file=sys.stderr)
"""


def start_platform(scenario: dict, workdir: str, record_file: str | None = None,
                   timeout: float = 20) -> tuple[subprocess.Popen, str]:
    """Starts the stand-in platform serving `scenario`; gives it and its URL.

    A scenario of hundreds of MiB takes the platform well over the usual
    `timeout` to load, so such callers pass a longer one."""
    scenario_file = os.path.join(workdir, "scenario.json")
    port_file = os.path.join(workdir, "port")
    with open(scenario_file, "w") as f:
        json.dump(scenario, f)
    argv = [PYTHON, os.path.join(E2E, "stand_in_platform.py"), "--scenario", scenario_file, "--port-file", port_file]
    if record_file is not None:
        argv += ["--record-file", record_file]
    server = subprocess.Popen(argv)
    deadline = time.monotonic() + timeout
    while not os.path.exists(port_file):
        if time.monotonic() > deadline or server.poll() is not None:
            server.kill()
            server.wait()
            raise SystemExit("the stand-in platform did not start")
        time.sleep(0.02)
    with open(port_file) as f:
        return server, f"http://127.0.0.1:{f.read().strip()}"


def stop_platform(server: subprocess.Popen) -> None:
    server.terminate()
    server.wait()


def module_env(module_dir: str, url: str) -> dict:
    """This environment without proxies, with the module and the platform at `url`."""
    env = {k: v for k, v in os.environ.items() if not k.upper().endswith("_PROXY")}
    env.update(PYTHONPATH=module_dir, QUORVAN_API_KEY="bench-key", QUORVAN_API_URL=url)
    return env


def run_capped(module_dir: str, url: str, address_space: int, args: list[str] | None = None) -> dict:
    """Runs `zelk ARGS` (`instance list` unless told) once through CAPPED
    with the module in `module_dir` against the platform at `url`, its
    address space capped at `address_space` bytes; gives its figures."""
    argv = ["zelk", *(args or ["instance", "list"])]
    err = subprocess.run([PYTHON, "-c", CAPPED, str(address_space), json.dumps(argv)],
                         env=module_env(os.path.abspath(module_dir), url),
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    return json.loads(err.splitlines()[-1])


def body_bytes(route: dict) -> int:
    """The bytes a route's bodies (`body` or `body_latin1`, its answers or its pages) come to."""
    answers = route.get("responses") or list(route.get("pages", {}).values())
    return sum(len(r["body"].encode()) if "body" in r else len(r["body_latin1"]) for r in answers)


def run_shape(routes: list, args: list[str], module_dir: str, address_space: int, all_bodies: bool = False) -> dict:
    """Serves `routes` (the first one carries the body measured, or with
    `all_bodies` every route given a raw `body`), runs `zelk ARGS` once
    through run_capped and gives its figures with the body size."""
    measured = [r for r in routes if "body" in (r.get("responses") or [{}])[0]] if all_bodies else routes[:1]
    size = sum(body_bytes(route) for route in measured)
    with tempfile.TemporaryDirectory() as workdir:
        # Hundreds of MiB of scenario take the platform a while to load.
        server, url = start_platform({"routes": routes}, workdir, timeout=120)
        del routes
        try:
            figures = run_capped(module_dir, url, address_space, args)
        finally:
            stop_platform(server)
    figures["body_bytes"] = size
    return figures


def shapes_main(shapes: list[str], shape: Callable[[str], tuple[list, list[str]]], all_bodies: bool = False) -> None:
    """The command line of a script of shapes: runs the shapes asked for
    (all unless told), each given by `shape(name)` as its routes and
    command, and prints a table of their figures (the body of the first
    route, or with `all_bodies` of every route given a raw `body`)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--module-dir", default=RELEASE_MODULE_DIR)
    parser.add_argument("--shape", nargs="*", default=shapes)
    parser.add_argument("--address-space-gib", type=int, default=8)
    args = parser.parse_args()
    print("| shape | body | peak RSS | wall time | how it ended |")
    print("|---|---|---|---|---|")
    for name in args.shape:
        routes, command = shape(name)
        figures = run_shape(routes, command, args.module_dir, args.address_space_gib << 30, all_bodies)
        print(f"| {name} | {figures['body_bytes'] / MIB:.1f} MiB | {figures['peak_kib'] / 1024:.0f} MB | "
              f"{figures['seconds']:.2f} s | {figures['outcome'][:160]} |", flush=True)
