"""A reader of standard output that goes away early (`zelk ... | head -1`)
ends the run quietly: nothing more is written, nothing on standard error,
no exception, and run() returns 141 as a shell reports a writer ended by
SIGPIPE."""

import json
import subprocess

import pytest

import demo_data
from conftest import PYTHON, _DRIVER
from platform_env import platform_env

CLOSED = 141


def many_bids(count: int) -> dict:
    data = demo_data.account()
    now = demo_data.utc_now()
    data["bids"] = [demo_data.bid(now, f"bid_{i}", f"run-{i:05}", "proj_1", "Open", "it_h100x8", "us-central1-a",
                                  [], 1, minutes=i) for i in range(count)]
    return data


def run_with_reader(zelk, args, env, lines_read: int, timeout: float = 60):
    """Runs zelk with standard output on a pipe of which `lines_read` lines
    are read before the pipe is closed. Gives the run's outcome, its
    standard error and the lines read."""
    result_path = zelk.root / "closed-result.json"
    process = subprocess.Popen([PYTHON, "-c", _DRIVER, str(result_path), json.dumps(["zelk", *args])],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=zelk.env(env), cwd=zelk.root)
    try:
        read = [process.stdout.readline() for _ in range(lines_read)]
        process.stdout.close()
        _, stderr = process.communicate(timeout=timeout)
    finally:
        if process.poll() is None:
            process.kill()
            process.communicate()
    outcome = json.loads(result_path.read_text()) if result_path.exists() else {}
    return outcome, process.returncode, stderr, read


@pytest.mark.parametrize("args", [["instance", "list"], ["instance", "list", "--json"]], ids=["table", "json"])
def test_long_listing_into_a_pipe_closed_after_one_line(zelk, platform, args):
    platform.set_scenario(demo_data.scenario_from(many_bids(3000)))
    env = platform_env(platform)
    outcome, returncode, stderr, read = run_with_reader(zelk, args, env, lines_read=1)
    assert read == [b"Fetching bids...\n"]
    assert outcome == {"status": CLOSED}, (outcome, stderr)
    assert stderr == b""
    assert returncode == 0


def test_help_into_a_pipe_nobody_reads(zelk):
    # The reader is gone before anything is written: the last flush finds it.
    outcome, returncode, stderr, read = run_with_reader(zelk, ["--help"], {}, lines_read=0)
    assert outcome == {"status": CLOSED}, (outcome, stderr)
    assert stderr == b""
    assert returncode == 0
