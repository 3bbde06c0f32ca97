"""A private OpenSSH server on 127.0.0.1 for the end-to-end suite, and the
`ssh` wrapper that points the real client at it.

The server has its own host key, configuration and authorized keys in a
temporary directory, listens on a free port, and runs as whoever runs the
tests (root or an ordinary user), who is also the only user it lets in. Its
sessions get a HOME of their own in that directory, so a remote `~` (the
kubeconfig fetch's `cat ~/.kube/config`, a login shell's start-up files)
never reaches the real user's files.

The wrapper, put first on PATH as `ssh`, records the argument vector zelk
built and hands it to the real /usr/bin/ssh unchanged except for three
things: a configuration file (the port, a private known-hosts file that
already trusts the server's key, no agent and, unless asked otherwise, the
client key), and the login user "ubuntu", which becomes the user the server
runs as.

    def test_login(zelk, sshd):             # the module-scoped fixture (conftest.py)
        sshd.install(zelk.bin)              # the wrapper for one test
        sshd.calls(zelk.bin)                # the argument vectors it saw
"""

from __future__ import annotations

import pwd
import json
import os
import signal
import socket
import subprocess
import time
from pathlib import Path

SSHD = "/usr/sbin/sshd"
SSH = "/usr/bin/ssh"
SSH_KEYGEN = "/usr/bin/ssh-keygen"
LOGIN_USER = "ubuntu"

# Records its arguments beside itself, then becomes the real ssh.
WRAPPER = """#!/usr/bin/python3
import json, os, signal, sys
here = os.path.dirname(os.path.abspath(__file__))
args = sys.argv[1:]
with open(os.path.join(here, "ssh-real-calls.jsonl"), "a") as f:
    f.write(json.dumps(args) + "\\n")
# The only change to the words: the fixed login user becomes one that exists.
prefix = {login!r} + "@"
args = [{user!r} + "@" + a[len(prefix):] if a.startswith(prefix) else a for a in args]
# Python ignores SIGPIPE as it starts; ssh must start as zelk left it.
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
os.execv({ssh!r}, ["ssh", "-F", {config!r}] + args)
"""


def available() -> bool:
    return all(os.access(p, os.X_OK) for p in (SSHD, SSH, SSH_KEYGEN))


def _free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _keygen(path: Path) -> None:
    subprocess.run([SSH_KEYGEN, "-q", "-t", "ed25519", "-N", "", "-C", "zelk-test", "-f", str(path)],
                   check=True, timeout=30, stdin=subprocess.DEVNULL)


class Sshd:
    def __init__(self, root: Path):
        self.root = root
        self.user = pwd.getpwuid(os.geteuid()).pw_name
        self.host_key = root / "host_key"
        self.client_key = root / "client_key"
        self.home = root / "remote-home"
        self.home.mkdir()
        self.port = 0
        self._process: subprocess.Popen | None = None
        _keygen(self.host_key)
        _keygen(self.client_key)
        (root / "authorized_keys").write_text((root / "client_key.pub").read_text())

    # -- server ---------------------------------------------------------
    def _config(self) -> Path:
        path = self.root / "sshd_config"
        path.write_text("\n".join([
            f"Port {self.port}",
            "ListenAddress 127.0.0.1",
            f"HostKey {self.host_key}",
            "PidFile none",
            f"AuthorizedKeysFile {self.root / 'authorized_keys'}",
            # The temporary directory is not the user's home: skip the
            # ownership checks meant for that.
            "StrictModes no",
            "UsePAM no",
            "PasswordAuthentication no",
            "KbdInteractiveAuthentication no",
            "PubkeyAuthentication yes",
            "PermitRootLogin prohibit-password",
            f"AllowUsers {self.user}",
            "PrintMotd no",
            "PrintLastLog no",
            f"SetEnv HOME={self.home}",
            "LogLevel ERROR",
            "",
        ]))
        return path

    def start(self) -> "Sshd":
        if os.geteuid() == 0 and not os.path.isdir("/run/sshd"):
            # sshd running as root insists on its privilege separation
            # directory, which the service would otherwise create.
            os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        log = self.root / "sshd.log"
        for _ in range(5):
            self.port = _free_port()
            config = self._config()
            with open(log, "wb") as out:
                self._process = subprocess.Popen([SSHD, "-D", "-e", "-f", str(config)], stdin=subprocess.DEVNULL,
                                                 stdout=out, stderr=out)
            if self._wait_ready(10):
                self._write_known_hosts()
                return self
            self.stop()
        raise RuntimeError(f"sshd did not start: {log.read_text(errors='replace')}")

    def _wait_ready(self, timeout: float) -> bool:
        """Until the server greets on its port (or has ended)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self._process.poll() is not None:
                return False
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1) as s:
                    s.settimeout(2)
                    if s.recv(64).startswith(b"SSH-"):
                        return True
            except OSError:
                pass
            time.sleep(0.05)
        return False

    def _write_known_hosts(self) -> None:
        kind, key = (self.root / "host_key.pub").read_text().split()[:2]
        (self.root / "known_hosts").write_text(f"[127.0.0.1]:{self.port} {kind} {key}\n")

    def stop(self) -> None:
        if self._process is not None and self._process.poll() is None:
            self._process.send_signal(signal.SIGTERM)
            try:
                self._process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait(timeout=10)
        self._process = None

    # -- client ---------------------------------------------------------
    def client_config(self, with_key: bool = True) -> Path:
        path = self.root / ("ssh_config" if with_key else "ssh_config_without_key")
        lines = [
            "Host *",
            f"  Port {self.port}",
            f"  UserKnownHostsFile {self.root / 'known_hosts'}",
            "  GlobalKnownHostsFile /dev/null",
            "  IdentityAgent none",
            "  IdentitiesOnly yes",
        ]
        if with_key:
            lines.append(f"  IdentityFile {self.client_key}")
        path.write_text("\n".join(lines) + "\n")
        return path

    def install(self, bin_dir: Path, with_key: bool = True) -> None:
        """Puts the wrapper into `bin_dir` as `ssh`; without `with_key` only
        an identity zelk passes with -i can log in."""
        script = WRAPPER.format(login=LOGIN_USER, user=self.user, ssh=SSH, config=str(self.client_config(with_key)))
        path = bin_dir / "ssh"
        path.write_text(script)
        path.chmod(0o755)

    @staticmethod
    def calls(bin_dir: Path) -> list[list[str]]:
        path = bin_dir / "ssh-real-calls.jsonl"
        return [json.loads(line) for line in path.read_text().splitlines()] if path.exists() else []

    def remote_file(self, relative: str, text: str) -> Path:
        """Writes a file under the sessions' HOME."""
        path = self.home / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return path
