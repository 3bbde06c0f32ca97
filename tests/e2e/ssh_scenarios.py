"""A bid named gpu-run (or another name, given to `gpu_bid` and `scenario`)
on the stand-in platform and a stand-in `ssh` first on PATH, for the tests
of `ssh` and `instance ssh`.

    now = demo_data.utc_now()
    nodes = three_nodes(now)                    # gpu-run-10, gpu-run-1, gpu-run-2
    platform.set_scenario(scenario([gpu_bid(now, instances=nodes)], [nodes]))
    ssh = Ssh(zelk, {"nodes": {"ubuntu@gpu-run-1.example": {"out": "up\n"}}})
    ssh.calls()                                 # one record per call, in order

LOOKUP and READY are what a run prints while it finds the bid and waits for
a node's SSH; PROBE is the readiness probe's options.
"""

from __future__ import annotations

import json
import urllib.parse

import demo_data

# Appends one JSON line per call (its arguments, start and end times, the
# descriptors above standard error it was handed, whether SIGPIPE is ignored,
# its working directory, $ZELK_TEST_MARK and $QUORVAN_API_KEY) to
# ssh-calls.jsonl beside itself, then answers from ssh-fixture.json:
#   probe_failures: {"host": n}   the readiness probe of that host fails n times
#   nodes: {"ubuntu@host": {"out": latin-1 text, "err": ..., "code": n, "delay": s,
#                            "after_ends": n}}   answers once n other nodes have ended
#                                                (waiting at most a minute)
# Any other call (the replacing login or command) exits 7.
STAND_IN_SSH = r"""#!/usr/bin/python3
import json, os, sys, time
def is_open(fd):
    try:
        os.fstat(fd)
        return True
    except OSError:
        return False
# What this process was handed, before it opens anything of its own.
extra_fds = [fd for fd in range(3, 256) if is_open(fd)]
# Python ignores SIGPIPE as it starts: the shell in front looked first.
sigpipe_ignored = bool(int(os.environ["ZELK_SSH_SIGIGN"].split()[1], 16) & (1 << 12))
here = os.path.dirname(os.path.abspath(__file__))
started = time.time()
args = sys.argv[1:]
try:
    with open(os.path.join(here, "ssh-fixture.json")) as f:
        fixture = json.load(f)
except FileNotFoundError:
    fixture = {}
code = 7
out = err = b""
if "BatchMode=yes" in args:
    host = args[-2].split("@", 1)[1]
    counter = os.path.join(here, "probes-" + host)
    seen = int(open(counter).read()) if os.path.exists(counter) else 0
    open(counter, "w").write(str(seen + 1))
    code = 255 if seen < fixture.get("probe_failures", {}).get(host, 0) else 0
    err = b"not yet\n" if code else b""
elif args and args[0] in fixture.get("nodes", {}):
    node = fixture["nodes"][args[0]]
    given_up = time.monotonic() + 60
    while (len([n for n in os.listdir(here) if n.startswith("ended-")]) < node.get("after_ends", 0)
           and time.monotonic() < given_up):
        time.sleep(0.02)
    time.sleep(node.get("delay", 0))
    out = node.get("out", "").encode("latin-1")
    err = node.get("err", "").encode("latin-1")
    code = node.get("code", 0)
with open(os.path.join(here, "ssh-calls.jsonl"), "a") as f:
    f.write(json.dumps({"argv": args, "start": started, "end": time.time(), "extra_fds": extra_fds,
                        "sigpipe_ignored": sigpipe_ignored, "cwd": os.getcwd(),
                        "mark": os.environ.get("ZELK_TEST_MARK"),
                        "key": os.environ.get("QUORVAN_API_KEY")}) + "\n")
sys.stdout.buffer.write(out)
sys.stdout.flush()
sys.stderr.buffer.write(err)
sys.stderr.flush()
if args and args[0] in fixture.get("nodes", {}):
    open(os.path.join(here, "ended-" + args[0]), "w").close()
sys.exit(code)
"""

# In front of the stand-in: records the signals ignored at start.
SHELL_FRONT = """#!/bin/sh
ZELK_SSH_SIGIGN=$(grep '^SigIgn:' /proc/$$/status) exec /usr/bin/python3 "$(dirname "$0")/ssh.py" "$@"
"""

PROBE = ["-o", "ConnectTimeout=5", "-o", "StrictHostKeyChecking=accept-new", "-o", "BatchMode=yes"]


def node(now, fid, name, status="STATUS_RUNNING", destination="", **ago):
    record = demo_data.instance(now, fid, name, "proj_training", status, bid_fid="bid_g1", **(ago or {"hours": 1}))
    record["ssh_destination"] = destination if destination != "" else f"{name}.example"
    return record


def gpu_bid(now, status="Allocated", instances=(), quantity=None, name="gpu-run"):
    fids = [i["fid"] for i in instances]
    return demo_data.bid(now, "bid_g1", name, "proj_training", status, "it_h100x8", "us-central1-a", fids,
                         quantity if quantity is not None else len(fids), hours=2)


def scenario(bid_answers: list[dict], instance_answers: list[list[dict]], name="gpu-run") -> dict:
    """The bid found by the name looked up (one answer per lookup), its
    polls, and its instances (one answer per fetch; the last repeats)."""
    ok, listing = demo_data.ok, demo_data.listing
    return {"routes": [
        {"method": "GET", "path": "/v2/spot/bids", "query": urllib.parse.urlencode({"name": name}),
         "responses": [listing([b]) for b in bid_answers]},
        {"method": "GET", "path": "/v2/spot/bids/bid_g1", "responses": [ok(b) for b in bid_answers[1:] or bid_answers]},
        {"method": "GET", "path": "/v2/instances", "responses": [listing(listed) for listed in instance_answers]},
    ]}


class Ssh:
    """The stand-in ssh of one test and what it recorded."""

    def __init__(self, zelk, fixture: dict | None = None):
        self.bin = zelk.bin
        zelk.add_program("ssh", SHELL_FRONT)
        zelk.add_program("ssh.py", STAND_IN_SSH)
        (self.bin / "ssh-fixture.json").write_text(json.dumps(fixture or {}))

    def calls(self) -> list[dict]:
        path = self.bin / "ssh-calls.jsonl"
        return [json.loads(line) for line in path.read_text().splitlines()] if path.exists() else []

    def argvs(self) -> list[list[str]]:
        return [c["argv"] for c in self.calls()]


LOOKUP = ("Looking for bid 'gpu-run'...\n"
          "Found bid 'gpu-run' (FID: bid_g1) in project 'proj_training'\n"
          "Fetching instances for this bid...\n")
READY = "Waiting for SSH to become available... (press Ctrl+C to cancel)\r\x1b[KSSH is ready!\n"


def three_nodes(now):
    # Listed out of name order: node indices follow natural name order.
    return [node(now, "inst_c", "gpu-run-10"), node(now, "inst_a", "gpu-run-1"), node(now, "inst_b", "gpu-run-2")]

