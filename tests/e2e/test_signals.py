"""The termination signals end a run with 128 + the signal number, after the
terminal restore sequence when standard output is a terminal (a file or a
pipe gets no terminal codes); a run that no signal ends writes none of it."""

import signal

import pytest

from module_runs import RESTORE, SIGNAL_STATUSES, start_blocked
from platform_env import platform_env
from terminal import Terminal


@pytest.mark.parametrize("number, status", SIGNAL_STATUSES)
@pytest.mark.parametrize("to_file", [False, True], ids=["stdout-pipe", "stdout-file"])
def test_signal_ends_a_blocked_run(zelk, silent_platform, tmp_path, number, status, to_file):
    stdout_file = tmp_path / "out" if to_file else None
    with start_blocked(zelk, silent_platform, stdout_file=stdout_file) as run:
        run.send_signal(number)
        result = run.finish()
    assert not result.returned and result.exception is None, result
    assert result.returncode == status
    assert result.stdout == b"Fetching bids...\n", result.stdout


def test_signal_restores_a_terminal(zelk, silent_platform):
    env = platform_env(silent_platform)
    with Terminal(zelk, ["instance", "list"], env) as term:
        term.expect("Fetching bids...")
        assert silent_platform.wait_for_connection()
        term.process.send_signal(signal.SIGTERM)
        status, outcome = term.finish()
    assert (status, outcome) == (143, {}), term.output
    assert term.output.endswith(RESTORE.decode()), term.output


@pytest.mark.parametrize("args", [["--help"], ["instance"], [], ["instance", "list"]])
def test_run_without_signal_writes_no_restore_sequence(zelk, args):
    result = zelk.run(*args)
    assert result.returncode == 0
    assert b"\x1b[?25h" not in result.stdout and b"\x1b[0m" not in result.stdout
