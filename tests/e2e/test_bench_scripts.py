"""The benchmark scripts where a run is cheap: bench/contended_suite.sh
ended by a signal, over a stand-in `ctest` first on PATH whose tests
outlive a plain kill of ctest and leave files in their TMPDIR, as tests
ended in their midst leave their folders."""

from __future__ import annotations

import contextlib
import os
import signal
import subprocess
import time
from pathlib import Path
from typing import IO

import pytest

SOURCE = Path(os.environ.get("ZELK_SOURCE_DIR") or Path(__file__).resolve().parents[2])

# ctest: a run (the call given --output-junit; any other does nothing) marks
# its pid and what it was given (the folder it runs over, its TMPDIR, and
# the modes of both), then starts its tests, one that starts another in a
# session of its own (out of ctest's group, and found only below its parent)
# and one that ignores SIGTERM. Each leaves a file in its TMPDIR, marks its
# pid in MARKS and sleeps.
STAND_IN_CTEST = r"""#!/bin/sh
case " $* " in *" --output-junit "*) ;; *) exit 0 ;; esac
echo $$ >"$MARKS/ctest"
{ printf '%s\n%s\n' "$2" "$TMPDIR"; stat -c %a "$2" "$TMPDIR"; } >"$MARKS/seen"
export TEST='echo >"$TMPDIR/left-by-$1" && echo $$ >"$MARKS/$1.new" && mv "$MARKS/$1.new" "$MARKS/$1" &&
  exec sleep 600'
sh -c 'setsid sh -c "$TEST" test in-own-session & exec sh -c "$TEST" test parent' &
(trap '' TERM; exec sh -c "$TEST" test ignoring-term) &
wait
"""
TESTS = ["parent", "in-own-session", "ignoring-term"]


def process_states() -> dict[int, tuple[str, int]]:
    """Every process's state letter and process group, by pid."""
    states = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                state, _, group = (entry / "stat").read_text().rsplit(")", 1)[1].split()[:3]
            except OSError:
                continue
            states[int(entry.name)] = (state, int(group))
    return states


def running(states: dict[int, tuple[str, int]], pid: int) -> bool:
    # An orphan's zombie has ended: nothing here need reap it.
    return pid in states and states[pid][0] != "Z"


def output_text(output: IO[str]) -> str:
    output.seek(0)
    return output.read()


def wait_for_marks(run: subprocess.Popen, marks: Path, output: IO[str], timeout: float = 120) -> None:
    deadline = time.monotonic() + timeout
    while not all((marks / name).exists() for name in TESTS):
        assert run.poll() is None, output_text(output)
        assert time.monotonic() < deadline, "the stand-in's tests did not all start"
        time.sleep(0.05)


def recorded_pids(marks: Path) -> list[int]:
    return [int((marks / name).read_text()) for name in ["ctest", *TESTS] if (marks / name).exists()]


# Each signal that ends a run, sent to the script alone as kill sends it
# (a terminal's SIGINT also reaches the loops and the sampler, which ignore
# it as background jobs do). One run is given a relative TMPDIR, under which
# mktemp names the scratch folder by a relative path: the tests, which run in
# folders of their own, would take it for another folder.
ENDINGS = [
    pytest.param(signal.SIGINT, False, id="SIGINT"),
    pytest.param(signal.SIGTERM, False, id="SIGTERM"),
    pytest.param(signal.SIGHUP, True, id="SIGHUP, relative TMPDIR"),
]


@pytest.mark.parametrize("number,relative", ENDINGS)
def test_contended_suite_ended_by_a_signal_leaves_nothing(tmp_path, number, relative):
    tree = tmp_path / "tree"
    tree.mkdir()
    (tree / "CTestTestfile.cmake").write_text("")
    programs = tmp_path / "bin"
    programs.mkdir()
    (programs / "ctest").write_text(STAND_IN_CTEST)
    (programs / "ctest").chmod(0o755)
    marks = tmp_path / "marks"
    marks.mkdir()
    tmpdir = tmp_path / "tmp"
    tmpdir.mkdir()
    # One busy loop: nproc counts no more processors than OMP_NUM_THREADS.
    env = {**os.environ, "PATH": f"{programs}{os.pathsep}{os.environ['PATH']}", "MARKS": str(marks),
           "TMPDIR": "tmp" if relative else str(tmpdir), "OMP_NUM_THREADS": "1"}
    argv = [str(SOURCE / "bench" / "contended_suite.sh"), "-b", "1", "-d", str(tree)]
    # Its output goes to files: a loop or a test it left would hold a pipe
    # open past its end.
    with open(tmp_path / "output", "w+") as output, subprocess.Popen(
            argv, cwd=tmp_path, env=env, stdin=subprocess.DEVNULL, stdout=output, stderr=output,
            start_new_session=True) as run:
        try:
            wait_for_marks(run, marks, output)
            run.send_signal(number)
            run.wait(timeout=120)
            states = process_states()
        finally:
            # Whatever the script left, so that none of it stays past the test.
            left = process_states()
            with contextlib.suppress(ProcessLookupError):
                for pid in [pid for pid in recorded_pids(marks) if running(left, pid)]:
                    os.kill(pid, signal.SIGKILL)
            with contextlib.suppress(ProcessLookupError):
                os.killpg(run.pid, signal.SIGKILL)
        shown = output_text(output)
    assert run.returncode == -number, shown
    # ctest and every test of it, and the loops and the sampler, which are
    # in the script's group.
    assert [pid for pid in recorded_pids(marks) if running(states, pid)] == [], shown
    assert [pid for pid, (_, group) in states.items() if group == run.pid and running(states, pid)] == [], shown
    test_dir, tests_tmpdir, test_dir_mode, tmpdir_mode = (marks / "seen").read_text().splitlines()
    assert Path(test_dir).parent == tmpdir and Path(tests_tmpdir).parent == Path(test_dir)
    # As /tmp is, for the tests that drop to another user: every user gets
    # to the tests' TMPDIR and makes files there.
    assert (int(test_dir_mode, 8) & 0o001, tmpdir_mode) == (0o001, "1777")
    assert not Path(test_dir).exists()
    assert list(tmpdir.iterdir()) == []
