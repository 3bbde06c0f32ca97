"""The development scripts. What they ask the build for: the demo builds
only the module it runs, while scripts/test builds everything. The scripts
run with a stand-in `cmake` that records each call and stops at the first
build, so nothing is configured or built; ninja then tells, from the real
build graph of this tree, which commands that build would run.

What they run: `scripts/demo ARGS...` runs any command against the demo
account, and `scripts/zelk` reports a failed command in one line. These run
the real scripts from a copy of the tree's layout whose build folder holds
the module under test, with a `cmake` that builds nothing."""

from __future__ import annotations

import os
import subprocess
from pathlib import Path

import pytest

from module_runs import module_dir

SOURCE = Path(os.environ.get("ZELK_SOURCE_DIR") or Path(__file__).resolve().parents[2])

# Records its arguments one per line, a blank line after each call; ends the
# script at its first build, whose status the test ignores.
STAND_IN_CMAKE = """#!/bin/sh
for word in "$@"; do printf '%s\\n' "$word"; done >>"$CMAKE_CALLS"
echo >>"$CMAKE_CALLS"
[ "$1" = --build ] && exit 97
exit 0
"""

# Builds nothing, and succeeds: the module under test is already built.
NOTHING_TO_BUILD_CMAKE = """#!/bin/sh
exit 0
"""

# Every package counts as installed, so that scripts/setup installs nothing.
STAND_IN_DPKG_QUERY = """#!/bin/sh
printf 'install ok installed'
"""


def build_dir() -> Path:
    configured = os.environ.get("ZELK_BUILD_DIR")
    return Path(configured) if configured else Path(module_dir()).parent


def stand_in_path(tmp_path: Path, cmake: str) -> str:
    """PATH with a folder holding this stand-in `cmake` and a `dpkg-query`
    that finds every package installed put first."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    for name, text in (("cmake", cmake), ("dpkg-query", STAND_IN_DPKG_QUERY)):
        (bin_dir / name).write_text(text)
        (bin_dir / name).chmod(0o755)
    return f"{bin_dir}{os.pathsep}{os.environ.get('PATH', '/usr/bin:/bin')}"


def first_build_targets(script: str, tmp_path: Path) -> list[str]:
    """The targets of the first `cmake --build` that `script` runs ("all"
    when it names none)."""
    calls = tmp_path / "calls"
    env = {**os.environ, "PATH": stand_in_path(tmp_path, STAND_IN_CMAKE), "CMAKE_CALLS": str(calls)}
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


def scripts_tree(tmp_path: Path) -> Path:
    """A tree laid out as the scripts expect: the real scripts and tests,
    and the module under test where scripts/zelk looks for it."""
    root = tmp_path / "tree"
    (root / "build" / "debug").mkdir(parents=True)
    (root / "build" / "debug" / "python").symlink_to(Path(module_dir()).resolve())
    (root / "scripts").symlink_to(SOURCE / "scripts")
    (root / "tests").symlink_to(SOURCE / "tests")
    return root


def run_script(tmp_path: Path, script: str, *args: str, env: dict[str, str] | None = None,
               programs: Path | None = None) -> subprocess.CompletedProcess:
    """Runs one of the scripts with the caller's HOME in tmp_path, no QUORVAN_
    variables and `programs` (a folder) first on PATH."""
    root = scripts_tree(tmp_path)
    home = tmp_path / "home"
    home.mkdir()
    path = stand_in_path(tmp_path, NOTHING_TO_BUILD_CMAKE)
    if programs:
        path = f"{programs}{os.pathsep}{path}"
    environment = {key: value for key, value in os.environ.items() if not key.startswith("QUORVAN_")}
    environment.update(PATH=path, HOME=str(home), **(env or {}))
    return subprocess.run([str(root / "scripts" / script), *args], env=environment, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=120)


# Command lines the README shows, each with lines its output holds whole.
DEMO_RUNS = [
    pytest.param([], ["Total: 4 bid(s)"], id="no arguments lists the bids"),
    pytest.param(["instance", "info", "llama-finetune"],
                 ["FID:            bid_a1", "Instances:      2/2",
                  "│ 0 │ llama-finetune-1 │ StatusRunning  │ ubuntu@inst_1.demo.example │ 10.0.0.2   │"],
                 id="instance info by name"),
    pytest.param(["instance", "info", "bid_o1"], ["Bid: eval-sweep"], id="instance info by FID"),
    pytest.param(["instance", "create", "-i", "8xh100", "-r", "us-central1-a", "-m", "20", "-p", "training",
                  "--dry-run"],
                 ["Including required SSH key(s): ada-laptop", "  Instance Type:  h100-80gb.sxm.8x (it_h100x8)",
                  "Configuration valid. No bid created (dry run)."], id="instance create --dry-run"),
    pytest.param(["instance", "create", "-i", "8xh100", "-r", "us-central1-a", "-m", "20", "-p", "training",
                  "-n", "demo-run", "-N", "2", "--wait"],
                 ["Creating bid 'demo-run'...", "  FID:    bid_demo_new", "All 2 instance(s) are now running!"],
                 id="instance create --wait"),
    pytest.param(["ssh", "llama-finetune", "--show"], ["[node-0] ssh ubuntu@inst_1.demo.example"],
                 id="ssh --show takes the host without a port"),
    pytest.param(["k8s", "ssh", "research-k8s", "--show"], ["ssh ubuntu@research-k8s.demo.example"],
                 id="k8s ssh --show"),
    pytest.param(["instance", "delete", "notebook", "-y"], ["Bid 'notebook' cancelled successfully."],
                 id="instance delete"),
]


@pytest.mark.parametrize("args,lines", DEMO_RUNS)
def test_demo_runs_the_command_it_is_given(tmp_path, args, lines):
    done = run_script(tmp_path, "demo", *args)
    assert done.returncode == 0, done
    assert done.stderr == ""
    shown = done.stdout.splitlines()
    assert shown[0] == " ".join(["$ zelk", *(args or ["instance", "list"])])
    assert [line for line in lines if line not in shown] == [], done.stdout


def test_demo_finds_no_bid_of_an_unknown_name(tmp_path):
    # The name matches no bid: the command says so instead of offering every
    # bid in a picker, which a run without a terminal cannot show.
    done = run_script(tmp_path, "demo", "instance", "info", "typo")
    assert (done.returncode, done.stderr) == (1, "zelk: Bid 'typo' not found\n"), done


# Records where it was asked to log in and the HOME and KUBECONFIG it got.
RECORDING_SSH = """#!/bin/sh
{ printf 'HOME=%s\\n' "$HOME"; printf 'KUBECONFIG=%s\\n' "${KUBECONFIG-(unset)}"; printf '%s\\n' "$@"; } >"$SSH_RECORD"
"""


def test_demo_runs_its_command_with_a_home_of_its_own(tmp_path):
    # `ssh NAME --no-wait` replaces zelk with the `ssh` on PATH, which sees
    # the environment the demo gave its command.
    bin_dir = tmp_path / "ssh-bin"
    bin_dir.mkdir()
    (bin_dir / "ssh").write_text(RECORDING_SSH)
    (bin_dir / "ssh").chmod(0o755)
    record = tmp_path / "ssh-record"
    done = run_script(tmp_path, "demo", "ssh", "batch-infer", "--no-wait", programs=bin_dir,
                      env={"KUBECONFIG": str(tmp_path / "kubeconfig"), "SSH_RECORD": str(record)})
    assert done.returncode == 0, done
    home, kubeconfig, *argv = record.read_text().splitlines()
    assert home.startswith("HOME=/") and home != f"HOME={tmp_path / 'home'}"
    assert not Path(home.removeprefix("HOME=")).exists()  # removed with the demo's other files
    assert kubeconfig == "KUBECONFIG=(unset)"
    assert argv == ["ubuntu@inst_3.demo.example"]


def test_launcher_reports_a_failed_command_in_one_line(tmp_path):
    done = run_script(tmp_path, "zelk", "instance", "list")
    assert (done.returncode, done.stdout, done.stderr) == (
        1, "", "zelk: QUORVAN_API_KEY environment variable not set\n"), done
