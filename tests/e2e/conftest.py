"""Harness of the end-to-end suite: runs the built `_zelk` module in a fresh
Python process, the way the launcher does, with a temporary HOME and TMPDIR,
no proxy or QUORVAN_* variables unless a test gives them, and a directory of
stand-in programs first on PATH.

Fixtures:

    zelk             a Zelk for the test (see Zelk.run, Zelk.start, Zelk.python)
    platform         a started stand-in platform (stand_in_platform.Platform)
    silent_platform  a TCP server on 127.0.0.1 that accepts and never answers
    sshd             a private OpenSSH server for the test module (sshd.Sshd)

    result = zelk.run("instance", "list", env=platform_env(platform))   # see platform_env.py
    result.status      run()'s return value, or the process exit status when
                       run() never returned (signal watcher, exec of ssh)
    result.returned    True when run() returned a value
    result.exception   (type name, str(exc)) when run() raised, else None
    result.stdout / result.stderr    bytes;  result.out / result.err   text

What several test files use lives in the helper modules beside this file
(platform_env.py, terminal.py, the *_scenarios.py, kubeconfig_setup.py, ...;
each says what it holds in its docstring), never in a test file: no
test_*.py imports another.
"""

from __future__ import annotations

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass
from pathlib import Path

import pytest

import sshd as sshd_server
from platform_env import platform_env
from stand_in_platform import Platform

PYTHON = sys.executable

# The proxies, and the switch of the debug records, which would write to standard error.
_SCRUBBED = {"HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY", "ZELK_LOG"}

# Runs `_zelk.run` on the JSON argument list in argv[2] and writes what it
# gave into the file argv[1]; the command's own output stays untouched.
_DRIVER = r"""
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


def pytest_sessionstart(session):
    if os.environ.get("CI") == "true" and not os.access(REAL_KUBECTL, os.X_OK):
        pytest.exit(f"{REAL_KUBECTL} is missing: scripts/setup installs it (CI=true runs every test)", returncode=1)


def module_dir() -> str:
    path = os.environ.get("ZELK_MODULE_DIR")
    if not path:
        pytest.fail("ZELK_MODULE_DIR is not set: run the suite through ctest, or point it at the folder "
                    "holding the built _zelk module")
    return path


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
    """A run started in the background; `finish` waits for it."""

    def __init__(self, process: subprocess.Popen, result_path: Path, stdout_path: Path | None):
        self.process = process
        self._result_path = result_path
        self._stdout_path = stdout_path

    @property
    def pid(self) -> int:
        return self.process.pid

    def send_signal(self, number: int) -> None:
        self.process.send_signal(number)

    def finish(self, timeout: float = 30) -> Result:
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
            [*(prefix or []), PYTHON, "-c", _DRIVER, str(result_path), json.dumps([argv0, *args])],
            input=stdin if stdin is not None else b"", capture_output=True,
            env=self.env(env), cwd=self.root, timeout=timeout)
        return _result(result_path, process.returncode, process.stdout, process.stderr)

    def start(self, *args: str, env: dict | None = None, stdout_file: Path | None = None,
              argv0: str = "zelk") -> Background:
        """Starts run([argv0, *args]) in a new process without waiting.
        Standard input is a pipe that never delivers; standard output goes to
        `stdout_file` when given, else to a pipe."""
        result_path = self._result_path()
        stdout = open(stdout_file, "wb") if stdout_file is not None else subprocess.PIPE
        try:
            process = subprocess.Popen(
                [PYTHON, "-c", _DRIVER, str(result_path), json.dumps([argv0, *args])],
                stdin=subprocess.PIPE, stdout=stdout, stderr=subprocess.PIPE,
                env=self.env(env), cwd=self.root)
        finally:
            if stdout_file is not None:
                stdout.close()
        return Background(process, result_path, stdout_file)

    def python(self, code: str, env: dict | None = None, timeout: float = 60) -> subprocess.CompletedProcess:
        """Runs Python `code` in a new process that can import _zelk."""
        return subprocess.run([PYTHON, "-c", code], capture_output=True, stdin=subprocess.DEVNULL,
                              env=self.env(env), cwd=self.root, timeout=timeout)


@pytest.fixture
def zelk(tmp_path) -> Zelk:
    return Zelk(tmp_path)


@pytest.fixture
def platform():
    """A started stand-in platform, stopped after the test."""
    server = Platform().start()
    try:
        yield server
    finally:
        server.stop()


@pytest.fixture(scope="module")
def sshd():
    if not sshd_server.available():
        pytest.skip("openssh-server is not installed (scripts/setup installs it)")
    root = Path(tempfile.mkdtemp(prefix="zelk-sshd-"))
    server = None
    try:
        server = sshd_server.Sshd(root).start()
        yield server
    finally:
        if server is not None:
            server.stop()
        shutil.rmtree(root, ignore_errors=True)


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


@pytest.fixture
def silent_platform():
    server = SilentPlatform()
    try:
        yield server
    finally:
        server.close()


def start_blocked(zelk: Zelk, platform: SilentPlatform, stdout_file: Path | None = None,
                  timeout: float = 30) -> Background:
    """Starts `instance list` against the silent platform and returns once its
    request has reached the platform, so the run is known to be in progress."""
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


SIGNAL_STATUSES = [(signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129)]
RESTORE = b"\x1b[?25h\x1b[0m"
