"""Runs of the built `_zelk` module, each in a fresh Python process the way
the launcher starts it, and what the tests judge them by.

    zelk = Zelk(tmp_path)        # what the `zelk` fixture gives
    result = zelk.run("instance", "list", env=platform_env(platform))   # see platform_env.py
    result.status      run()'s return value, or the process exit status when
                       run() never returned (signal watcher, exec of ssh)
    result.returned    True when run() returned a value
    result.exception   (type name, str(exc)) when run() raised, else None
    result.stdout / result.stderr    bytes;  result.out / result.err   text

    with zelk.start("instance", "list", env=env) as run:    # a Background
        run.send_signal(signal.SIGTERM)
        result = run.finish()

Leaving the `with` block kills a background run that is still going, so a
failed assertion leaves no process behind. `start_blocked` starts one that
waits on a SilentPlatform (a server that accepts and never answers).

A run has a temporary HOME and TMPDIR, no proxy or QUORVAN_* variables
unless the test gives them, and the Zelk's own directory of stand-in
programs first on PATH. DRIVER is the program the new process runs;
`driver_command` is its command line, for a run started another way (a
terminal). REAL_KUBECTL, SIGNAL_STATUSES and RESTORE are what the
kubectl-backed and signal tests share.
"""

from __future__ import annotations

import json
import os
import signal
import socket
import subprocess
import sys
import threading
import time
from dataclasses import dataclass
from pathlib import Path

import pytest

from platform_env import platform_env

PYTHON = sys.executable

# The proxies, and the switch of the debug records, which would write to standard error.
_SCRUBBED = {"HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY", "ZELK_LOG"}

# Runs `_zelk.run` on the JSON argument list in argv[2] and writes what it
# gave into the file argv[1]; the command's own output stays untouched.
DRIVER = r"""
import json, sys
result_path, argv = sys.argv[1], json.loads(sys.argv[2])
import _zelk
try:
    outcome = {"status": _zelk.run(argv)}
except BaseException as exc:
    outcome = {"exception": [type(exc).__name__, str(exc)]}
with open(result_path, "w") as f:
    json.dump(outcome, f)
"""

# The kubeconfig tests merge and validate with the real kubectl. Where it is
# missing they skip, except under CI, where the whole run fails instead.
REAL_KUBECTL = "/usr/bin/kubectl"

# The termination signals and the exit status each gives a run it ends.
SIGNAL_STATUSES = [(signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129)]

# What a run ended by a signal writes last to a terminal.
RESTORE = b"\x1b[?25h\x1b[0m"


def module_dir() -> str:
    path = os.environ.get("ZELK_MODULE_DIR")
    if not path:
        pytest.fail("ZELK_MODULE_DIR is not set: run the suite through ctest, or point it at the folder "
                    "holding the built _zelk module")
    return path


def driver_command(result_path: Path, argv: list[str]) -> list[str]:
    """The command line of a process that calls run(argv) and writes what it
    gave into `result_path`."""
    return [PYTHON, "-c", DRIVER, str(result_path), json.dumps(argv)]


@dataclass
class Result:
    status: int
    returned: bool
    exception: tuple[str, str] | None
    returncode: int
    stdout: bytes
    stderr: bytes

    @property
    def out(self) -> str:
        return self.stdout.decode("utf-8", "replace")

    @property
    def err(self) -> str:
        return self.stderr.decode("utf-8", "replace")


class Background:
    """A run started in the background, as a context manager: `finish` waits
    for it; leaving the block kills it if it is still going."""

    def __init__(self, process: subprocess.Popen, result_path: Path, stdout_path: Path | None):
        self.process = process
        self._result_path = result_path
        self._stdout_path = stdout_path

    def __enter__(self) -> Background:
        return self

    def __exit__(self, *_) -> None:
        self.kill()

    @property
    def pid(self) -> int:
        return self.process.pid

    def wait_for_file(self, path: Path, timeout: float = 60) -> None:
        """Waits until `path` exists (a stand-in marks where the run has got
        to), failing when the run ends first or the time is up."""
        deadline = time.monotonic() + timeout
        while not path.exists():
            assert self.process.poll() is None, self.finish()
            assert time.monotonic() < deadline
            time.sleep(0.05)

    def send_signal(self, number: int) -> None:
        self.process.send_signal(number)

    def finish(self, timeout: float = 60) -> Result:
        try:
            stdout, stderr = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.communicate()
            raise
        if self._stdout_path is not None:
            stdout = self._stdout_path.read_bytes()
        return _result(self._result_path, self.process.returncode, stdout or b"", stderr or b"")

    def kill(self) -> None:
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()


def _result(result_path: Path, returncode: int, stdout: bytes, stderr: bytes) -> Result:
    outcome = json.loads(result_path.read_text()) if result_path.exists() else {}
    result_path.unlink(missing_ok=True)
    if "status" in outcome:
        return Result(outcome["status"], True, None, returncode, stdout, stderr)
    exception = tuple(outcome["exception"]) if "exception" in outcome else None
    return Result(returncode, False, exception, returncode, stdout, stderr)


class Zelk:
    """Runs of the module in `root`, which holds their HOME, TMPDIR and
    the directory of stand-in programs."""

    def __init__(self, root: Path):
        self.root = root
        self.home = root / "home"
        self.tmpdir = root / "tmp"
        self.bin = root / "bin"
        for d in (self.home, self.tmpdir, self.bin):
            d.mkdir()
        self._runs = 0

    def env(self, extra: dict[str, str | None] | None = None) -> dict[str, str]:
        """The environment of a run; a value of None removes a variable."""
        env = {k: v for k, v in os.environ.items()
               if k.upper() not in _SCRUBBED and not k.startswith("QUORVAN_")}
        env["HOME"] = str(self.home)
        env["TMPDIR"] = str(self.tmpdir)
        env["PATH"] = os.pathsep.join([str(self.bin), os.environ.get("PATH", "/usr/bin:/bin")])
        env["PYTHONPATH"] = module_dir()
        env.pop("KUBECONFIG", None)
        for key, value in (extra or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def add_program(self, name: str, script: str) -> Path:
        """Drops an executable `name` into the directory first on PATH."""
        path = self.bin / name
        path.write_text(script)
        path.chmod(0o755)
        return path

    def _result_path(self) -> Path:
        self._runs += 1
        return self.root / f"result-{self._runs}.json"

    def run(self, *args: str, env: dict | None = None, stdin: bytes | None = None,
            argv0: str = "zelk", timeout: float = 60, prefix: list[str] | None = None) -> Result:
        """Calls run([argv0, *args]) in a new process and waits for it;
        `prefix` is a command line that starts that process."""
        result_path = self._result_path()
        process = subprocess.run(
            [*(prefix or []), *driver_command(result_path, [argv0, *args])],
            input=stdin if stdin is not None else b"", capture_output=True,
            env=self.env(env), cwd=self.root, timeout=timeout)
        return _result(result_path, process.returncode, process.stdout, process.stderr)

    def start(self, *args: str, env: dict | None = None, stdout_file: Path | None = None,
              argv0: str = "zelk", stdin=subprocess.PIPE) -> Background:
        """Starts run([argv0, *args]) in a new process without waiting.
        Standard input is a pipe that never delivers (or `stdin`, such as
        subprocess.DEVNULL); standard output goes to `stdout_file` when
        given, else to a pipe."""
        result_path = self._result_path()
        stdout = open(stdout_file, "wb") if stdout_file is not None else subprocess.PIPE
        try:
            process = subprocess.Popen(
                driver_command(result_path, [argv0, *args]),
                stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                env=self.env(env), cwd=self.root)
        finally:
            if stdout_file is not None:
                stdout.close()
        return Background(process, result_path, stdout_file)

    def python(self, code: str, env: dict | None = None, timeout: float = 60) -> subprocess.CompletedProcess:
        """Runs Python `code` in a new process that can import _zelk."""
        return subprocess.run([PYTHON, "-c", code], capture_output=True, stdin=subprocess.DEVNULL,
                              env=self.env(env), cwd=self.root, timeout=timeout)


class SilentPlatform:
    """Accepts connections and never answers, so a command that asks the
    platform anything blocks there until the test ends it."""

    def __init__(self):
        self._socket = socket.create_server(("127.0.0.1", 0))
        self._connections: list[socket.socket] = []
        self._accepted = threading.Event()
        self._closed = False
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()

    @property
    def url(self) -> str:
        return f"http://127.0.0.1:{self._socket.getsockname()[1]}"

    def _accept(self):
        while not self._closed:
            try:
                conn, _ = self._socket.accept()
            except OSError:
                return
            self._connections.append(conn)
            self._accepted.set()

    def wait_for_connection(self, timeout: float = 30) -> bool:
        return self._accepted.wait(timeout)

    def close(self):
        self._closed = True
        self._socket.close()
        for conn in self._connections:
            conn.close()


def start_blocked(zelk: Zelk, platform: SilentPlatform, stdout_file: Path | None = None,
                  timeout: float = 30) -> Background:
    """Starts `instance list` against the silent platform and returns once its
    request has reached the platform, so the run is known to be in progress.

        with start_blocked(zelk, silent_platform) as run:
            ...
    """
    env = platform_env(platform)
    run = zelk.start("instance", "list", env=env, stdout_file=stdout_file)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if platform.wait_for_connection(0.05):
            return run
        if run.process.poll() is not None:
            result = run.finish()
            pytest.fail(f"the run ended before reaching the platform: {result}")
    run.kill()
    pytest.fail("the run never reached the platform")
