"""What the development scripts ask the build for: the demo builds only the
module it runs, while scripts/test builds everything. The scripts run with a
stand-in `cmake` that records each call and stops at the first build, so
nothing is configured or built; ninja then tells, from the real build graph
of this tree, which commands that build would run."""

from __future__ import annotations

import os
import subprocess
from pathlib import Path

import pytest

from conftest import module_dir

SOURCE = Path(os.environ.get("ZELK_SOURCE_DIR") or Path(__file__).resolve().parents[2])

# Records its arguments one per line, a blank line after each call; ends the
# script at its first build, whose status the test ignores.
STAND_IN_CMAKE = """#!/bin/sh
for word in "$@"; do printf '%s\\n' "$word"; done >>"$CMAKE_CALLS"
echo >>"$CMAKE_CALLS"
[ "$1" = --build ] && exit 97
exit 0
"""

# Every package counts as installed, so that scripts/setup installs nothing.
STAND_IN_DPKG_QUERY = """#!/bin/sh
printf 'install ok installed'
"""


def build_dir() -> Path:
    configured = os.environ.get("ZELK_BUILD_DIR")
    return Path(configured) if configured else Path(module_dir()).parent


def first_build_targets(script: str, tmp_path: Path) -> list[str]:
    """The targets of the first `cmake --build` that `script` runs ("all"
    when it names none)."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    for name, text in (("cmake", STAND_IN_CMAKE), ("dpkg-query", STAND_IN_DPKG_QUERY)):
        (bin_dir / name).write_text(text)
        (bin_dir / name).chmod(0o755)
    calls = tmp_path / "calls"
    env = {**os.environ, "PATH": f"{bin_dir}{os.pathsep}{os.environ.get('PATH', '/usr/bin:/bin')}",
           "CMAKE_CALLS": str(calls)}
    done = subprocess.run([str(SOURCE / "scripts" / script)], env=env, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=60)
    assert done.returncode == 97, done
    builds = [call.split("\n") for call in calls.read_text().split("\n\n") if call.startswith("--build\n")]
    assert builds, calls.read_text()
    words = builds[0]
    targets = []
    for i, word in enumerate(words):
        if word in ("--target", "-t"):
            targets += [w for w in words[i + 1:] if w and not w.startswith("-")]
    return targets or ["all"]


def build_commands(targets: list[str]) -> list[str]:
    done = subprocess.run(["ninja", "-C", str(build_dir()), "-t", "commands", *targets], capture_output=True,
                          text=True, timeout=60)
    assert done.returncode == 0, done
    return done.stdout.splitlines()


def links_unit_tests(commands: list[str]) -> bool:
    return any(" -o unit_" in c for c in commands)


def test_demo_builds_only_the_module(tmp_path):
    if not (build_dir() / "build.ninja").exists():
        pytest.skip("the tree under test was not built with Ninja")
    commands = build_commands(first_build_targets("demo", tmp_path))
    assert any(" -o python/_zelk" in c for c in commands)
    assert not links_unit_tests(commands)
    assert not [c for c in commands if "/tests/unit/" in c]


def test_the_test_script_still_builds_every_test(tmp_path):
    if not (build_dir() / "build.ninja").exists():
        pytest.skip("the tree under test was not built with Ninja")
    assert links_unit_tests(build_commands(first_build_targets("test", tmp_path)))
