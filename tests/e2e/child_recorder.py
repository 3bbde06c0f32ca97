"""A recorder put in front of a stand-in program (`ssh`, `kubectl`): each call
appends one JSON line to child-calls.jsonl in the stand-in directory (the
program, its arguments, its pid, which of zelk's own variables it was
handed, and $ZELK_TEST_MARK), then runs the stand-in it wraps.

When the call's command line (the program's name and its arguments, joined
by spaces) holds $ZELK_TEST_HANG_ON, the call does not go on: it writes its
pid into hung-<pid> and waits up to 30 s for a signal, then writes the name
of the signal that ended it into ended-<pid> and exits."""

from __future__ import annotations

import json
import os
import signal
import time
from pathlib import Path

RECORDER = r"""#!/usr/bin/python3
import json, os, signal, sys, time
here = os.path.dirname(os.path.abspath(__file__))
name = os.path.basename(__file__)
args = sys.argv[1:]
with open(os.path.join(here, "child-calls.jsonl"), "a") as f:
    f.write(json.dumps({"program": name, "argv": args, "pid": os.getpid(),
                        "own": sorted(k for k in os.environ if k in ("QUORVAN_API_KEY", "QUORVAN_API_URL")),
                        "mark": os.environ.get("ZELK_TEST_MARK")}) + "\n")
hang = os.environ.get("ZELK_TEST_HANG_ON")
if hang and hang in " ".join([name] + args):
    def ended(number, frame):
        with open(os.path.join(here, f"ended-{os.getpid()}"), "w") as f:
            f.write(signal.Signals(number).name)
        sys.exit(0)
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, ended)
    with open(os.path.join(here, f"hung-{os.getpid()}"), "w") as f:
        f.write(str(os.getpid()))
    time.sleep(30)
    sys.exit(9)
# Python ignores SIGPIPE; the stand-in gets it back as zelk handed it over.
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
inner = os.path.join(here, name + ".inner")
os.execv(inner, [inner] + args)
"""


def wrap(zelk, name: str) -> None:
    """Puts the recorder in front of the stand-in `name` already on PATH."""
    program = zelk.bin / name
    program.rename(zelk.bin / f"{name}.inner")
    zelk.add_program(name, RECORDER)


def calls(zelk) -> list[dict]:
    path = zelk.bin / "child-calls.jsonl"
    return [json.loads(line) for line in path.read_text().splitlines()] if path.exists() else []


def hung_pids(zelk) -> list[int]:
    return sorted(int(p.name.split("-", 1)[1]) for p in zelk.bin.glob("hung-*"))


def wait_for_hung(zelk, run, count: int, timeout: float = 30) -> list[int]:
    """Waits until `count` calls hang (the run still going) and gives their pids."""
    deadline = time.monotonic() + timeout
    while len(hung_pids(zelk)) < count:
        if run.process.poll() is not None:
            raise AssertionError(f"the run ended before {count} call(s) hung: {run.finish()}")
        if time.monotonic() > deadline:
            raise AssertionError(f"only {hung_pids(zelk)} hung")
        time.sleep(0.02)
    return hung_pids(zelk)


def is_gone(pid: int) -> bool:
    """No such process, or one that has ended and waits only to be reaped."""
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except (FileNotFoundError, ProcessLookupError):
        return True
    return stat[stat.rindex(")") + 2] == "Z"


def ended_by(zelk, pid: int, timeout: float = 10) -> str | None:
    """The signal that ended the hung call `pid`, once it is gone; None when
    it is still running after `timeout` (it is then ended here)."""
    deadline = time.monotonic() + timeout
    while not is_gone(pid):
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            return None
        time.sleep(0.02)
    path = zelk.bin / f"ended-{pid}"
    return path.read_text() if path.exists() else ""
