"""A run of the module in a real pseudo-terminal, for the pickers and
confirmations, and the keys a test types into it.

    with Terminal(zelk, ["instance", "delete"], platform_env(platform)) as term:
        at = term.expect("Select bid to delete:")     # waits up to 20 s; gives the end of the text
        term.send(DOWN + ENTER)
        term.expect("cancelled successfully.", at)    # searched from `at` on
        status, outcome = term.finish()               # exit status, and what run() gave (as Zelk.run)
    term.output                                       # everything shown, as text

Leaving the block kills a run that is still going, so a failed expectation
leaves no process behind.
"""

from __future__ import annotations

import fcntl
import json
import os
import pty
import select
import signal
import subprocess
import termios
import time

from module_runs import driver_command

DOWN, UP, ENTER, SPACE, CTRL_C = "\x1b[B", "\x1b[A", "\r", " ", "\x03"


class Terminal:
    """A run of the module whose standard streams are a fresh terminal of
    24 x 120 that is its controlling terminal, so Ctrl+C arrives as SIGINT."""

    def __init__(self, zelk, args: list[str], env: dict):
        self.result_path = zelk.root / "pty-result.json"
        self._start(driver_command(self.result_path, ["zelk", *args]), zelk.env(env), zelk.root)

    @classmethod
    def program(cls, argv: list[str], env: dict) -> Terminal:
        """Any program (a script of the tree, say) in such a terminal, with
        exactly `env`; its `finish` gives no driver outcome ({})."""
        term = cls.__new__(cls)
        term.result_path = None
        term._start(argv, env, None)
        return term

    def _start(self, argv: list[str], env: dict, cwd) -> None:
        master, slave = pty.openpty()
        termios.tcsetwinsize(slave, (24, 120))

        def become_session_leader():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, env=env, cwd=cwd,
                                        preexec_fn=become_session_leader)
        os.close(slave)
        self.master: int | None = master
        self.output = ""

    def __enter__(self) -> Terminal:
        return self

    def __exit__(self, *_) -> None:
        if self.process.poll() is None:
            # The session it leads, so what it started (a script's servers) goes too.
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self._close()

    def _close(self) -> None:
        if self.master is not None:
            os.close(self.master)
            self.master = None

    def _pump(self, timeout: float) -> bool:
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.master, 4096)
        except OSError:
            return False
        if not data:
            return False
        self.output += data.decode("utf-8", "replace")
        return True

    def expect(self, text: str, start: int = 0, timeout: float = 60) -> int:
        """Waits until `text` is shown at or after `start`; gives the index
        just past it, to search on from."""
        deadline = time.monotonic() + timeout
        while text not in self.output[start:]:
            assert time.monotonic() < deadline, f"never shown: {text!r}\n{self.output!r}"
            if not self._pump(0.05):
                assert text in self.output[start:], f"never shown: {text!r}\n{self.output!r}"
        return self.output.index(text, start) + len(text)

    def send(self, keys: str) -> None:
        os.write(self.master, keys.encode())

    def finish(self, timeout: float = 60) -> tuple[int, dict]:
        """Waits for the run to end and reads what is left to show; gives
        the exit status and the driver's outcome ({"status": n},
        {"exception": [type, text]}, or {} when run() never returned)."""
        deadline = time.monotonic() + timeout
        while self.process.poll() is None:
            assert time.monotonic() < deadline, self.output
            self._pump(0.05)
        while self._pump(0.05) and select.select([self.master], [], [], 0)[0]:
            pass
        self._close()
        has_outcome = self.result_path is not None and self.result_path.exists()
        outcome = json.loads(self.result_path.read_text()) if has_outcome else {}
        return self.process.returncode, outcome
