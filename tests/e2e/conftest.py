"""Fixtures and hooks of the end-to-end suite. The runs themselves (Zelk,
Result, the background runner, the driver program and the shared
constants) live in module_runs.py; import them from there, never from
this file.

Fixtures:

    zelk             a module_runs.Zelk for the test (see Zelk.run, Zelk.start, Zelk.python)
    platform         a started stand-in platform (stand_in_platform.Platform)
    silent_platform  a TCP server on 127.0.0.1 that accepts and never answers
                     (module_runs.SilentPlatform)
    sshd             a private OpenSSH server for the test module (sshd.Sshd)

Hooks: the session's start (the real kubectl must be there when CI=true)
and the collection (ZELK_E2E_SHARD runs one shard of a long file).

What several test files use lives in the helper modules beside this file
(module_runs.py, platform_env.py, terminal.py, the *_scenarios.py,
kubeconfig_setup.py, ...; each says what it holds in its docstring), never
in a test file: no test_*.py imports another.
"""

from __future__ import annotations

import os
import shutil
import tempfile
from pathlib import Path

import pytest

import sshd as sshd_server
from module_runs import REAL_KUBECTL, SilentPlatform, Zelk
from stand_in_platform import Platform


def pytest_sessionstart(session):
    if os.environ.get("CI") == "true" and not os.access(REAL_KUBECTL, os.X_OK):
        pytest.exit(f"{REAL_KUBECTL} is missing: scripts/setup installs it (CI=true runs every test)", returncode=1)


def pytest_collection_modifyitems(config, items):
    """ZELK_E2E_SHARD=I/N (set by the build for the long files, which it runs
    as N entries side by side) keeps the I-th test of every N, counted from 0."""
    shard = os.environ.get("ZELK_E2E_SHARD")
    if not shard:
        return
    index, count = (int(part) for part in shard.split("/"))
    config.hook.pytest_deselected(items=[item for n, item in enumerate(items) if n % count != index])
    items[:] = items[index::count]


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


@pytest.fixture
def silent_platform():
    server = SilentPlatform()
    try:
        yield server
    finally:
        server.close()
