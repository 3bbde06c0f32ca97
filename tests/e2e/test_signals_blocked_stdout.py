"""A termination signal ends the run even while the command is blocked
writing to a standard output that nobody reads (a paused pager)."""

from __future__ import annotations

import fcntl
import glob
import struct
import subprocess
import termios
import time

import pytest

import demo_data
from module_runs import SIGNAL_STATUSES
from platform_env import platform_env


def unread_bytes(fd: int) -> int:
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def blocked_writing_to_a_pipe(pid: int) -> bool:
    """Whether a thread of `pid` waits for room in a pipe."""
    for wchan in glob.glob(f"/proc/{pid}/task/*/wchan"):
        try:
            with open(wchan) as f:
                if "pipe_write" in f.read():
                    return True
        except OSError:
            pass
    return False


def wait_until_pipe_is_full(run, timeout: float = 120) -> None:
    """Returns once the run waits for room in its stdout pipe, which then
    holds far more than the run's first lines: the table filled it."""
    fd = run.process.stdout.fileno()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if run.process.poll() is not None:
            pytest.fail(f"the run ended before filling its output: {run.finish()}")
        if unread_bytes(fd) > 16384 and blocked_writing_to_a_pipe(run.process.pid):
            return
        time.sleep(0.02)
    pytest.fail(f"stdout never filled up ({unread_bytes(fd)} bytes unread)")


@pytest.mark.parametrize("number, status", SIGNAL_STATUSES)
def test_signal_ends_a_run_blocked_on_stdout(zelk, platform, number, status):
    data = demo_data.account()
    now = demo_data.utc_now()
    # A table of some 600 kB: far more than a pipe holds.
    data["bids"] = [demo_data.bid(now, f"bid_{i:05}", f"a-long-bid-name-for-a-wide-table-{i:05}", "proj_training",
                                  "Open", "it_h100x8", "us-central1-a", [], 1, minutes=i) for i in range(4000)]
    platform.set_scenario(demo_data.scenario_from(data))
    with zelk.start("instance", "list", env=platform_env(platform)) as run:
        wait_until_pipe_is_full(run)
        run.send_signal(number)
        # Nothing is read until the run has ended: reading would unblock it.
        try:
            run.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            pytest.fail("the signal did not end a run blocked on its output")
        result = run.finish()
    assert not result.returned and result.exception is None, result.err
    assert result.returncode == status
    assert result.stdout.startswith(b"Fetching bids...\n")
