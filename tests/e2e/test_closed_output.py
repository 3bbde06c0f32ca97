"""A reader of standard output that goes away early (`zelk ... | head -1`)
ends the run quietly: nothing more is written, nothing on standard error,
no exception, and run() returns 141 as a shell reports a writer ended by
SIGPIPE."""

import subprocess

import pytest

import demo_data
from platform_env import platform_env

CLOSED = 141


def run_with_reader(zelk, args, env, lines_read: int, timeout: float = 60):
    """Runs zelk with standard output on a pipe of which `lines_read` lines
    are read before the pipe is closed. Gives the run's Result and the
    lines read."""
    with zelk.start(*args, env=env, stdin=subprocess.DEVNULL) as run:
        read = [run.process.stdout.readline() for _ in range(lines_read)]
        run.process.stdout.close()
        return run.finish(timeout=timeout), read


@pytest.mark.parametrize("args", [["instance", "list"], ["instance", "list", "--json"]], ids=["table", "json"])
def test_long_listing_into_a_pipe_closed_after_one_line(zelk, platform, args):
    platform.set_scenario(demo_data.scenario_from(demo_data.many_bids(3000)))
    env = platform_env(platform)
    result, read = run_with_reader(zelk, args, env, lines_read=1)
    assert read == [b"Fetching bids...\n"]
    assert result.returned and result.status == CLOSED, result
    assert result.stderr == b""
    assert result.returncode == 0


def test_help_into_a_pipe_nobody_reads(zelk):
    # The reader is gone before anything is written: the last flush finds it.
    result, read = run_with_reader(zelk, ["--help"], {}, lines_read=0)
    assert result.returned and result.status == CLOSED, result
    assert result.stderr == b""
    assert result.returncode == 0
