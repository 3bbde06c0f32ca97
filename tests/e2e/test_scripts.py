"""The development scripts. What they ask the build for: the demo builds
only the module it runs, while scripts/test builds everything, and
scripts/build configures the tree again only when it is not configured as
it wants (Ninja, Debug, /usr/bin/python3). The scripts run with a stand-in
`cmake` that records each call and stops at the first build, so nothing is
configured or built; ninja then tells, from the real build graph of this
tree, which commands that build would run.

What they run: `scripts/demo ARGS...` runs any command against the demo
account, and `scripts/zelk` reports a failed command in one line. These run
the real scripts from a copy of the tree's layout whose build folder holds
the module under test, with a `cmake` that builds nothing. The demo's
standard output is zelk's alone, also where the installation and a first
build print on theirs."""

from __future__ import annotations

import json
import os
import shutil
import signal
import subprocess
from pathlib import Path

import pytest

from module_runs import module_dir
from terminal import ENTER, Terminal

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

# Every package counts as installed, so that scripts/setup installs nothing:
# each one asked for is named with that state, as dpkg-query -W names them.
STAND_IN_DPKG_QUERY = """#!/bin/sh
for word in "$@"; do
  case $word in -*) ;; *) printf '%s install ok installed\\n' "$word" ;; esac
done
"""


def build_dir() -> Path:
    configured = os.environ.get("ZELK_BUILD_DIR")
    return Path(configured) if configured else Path(module_dir()).parent


# A fresh machine: no package is installed yet, so scripts/setup runs
# apt-get, and the first build shows its progress. Both write on standard
# output, as apt-get and ninja do. The module under test is built already,
# so the build then succeeds.
FRESH_MACHINE = {
    "cmake": """#!/bin/sh
[ "$1" = --build ] || exit 0
echo '[1/161] Building CXX object CMakeFiles/zelk_util.dir/cli/src/util/file.cpp.o'
echo '[161/161] Linking CXX shared module python/_zelk.so'
""",
    "dpkg-query": "#!/bin/sh\nexit 1\n",
    "apt-get": "#!/bin/sh\necho \"apt-get $1\"\n",
    "sudo": "#!/bin/sh\nexec \"$@\"\n",
}


def stand_in_path(tmp_path: Path, cmake: str, others: dict[str, str] | None = None) -> str:
    """PATH with a folder holding this stand-in `cmake` and a `dpkg-query`
    that finds every package installed put first; `others` (name to text)
    adds or replaces programs there."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    programs = {"cmake": cmake, "dpkg-query": STAND_IN_DPKG_QUERY, **(others or {})}
    for name, text in programs.items():
        (bin_dir / name).write_text(text)
        (bin_dir / name).chmod(0o755)
    return f"{bin_dir}{os.pathsep}{os.environ.get('PATH', '/usr/bin:/bin')}"


def cmake_calls(script: Path, tmp_path: Path) -> list[list[str]]:
    """The arguments of each `cmake` call that `script` makes, in order, up
    to its first build, which ends it."""
    calls = tmp_path / "calls"
    env = {**os.environ, "PATH": stand_in_path(tmp_path, STAND_IN_CMAKE), "CMAKE_CALLS": str(calls)}
    done = subprocess.run([str(script)], env=env, capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
    assert done.returncode == 97, done
    return [call.split("\n") for call in calls.read_text().split("\n\n") if call]


def first_build_targets(script: str, tmp_path: Path) -> list[str]:
    """The targets of the first `cmake --build` that `script` runs ("all"
    when it names none)."""
    calls = cmake_calls(SOURCE / "scripts" / script, tmp_path)
    builds = [call for call in calls if call[0] == "--build"]
    assert builds, calls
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


def tree_layout(tmp_path: Path) -> Path:
    """A tree laid out as the scripts expect: the real scripts and tests,
    and an empty build folder."""
    root = tmp_path / "tree"
    (root / "build" / "debug").mkdir(parents=True)
    (root / "scripts").symlink_to(SOURCE / "scripts")
    (root / "tests").symlink_to(SOURCE / "tests")
    return root


def scripts_tree(tmp_path: Path) -> Path:
    """The `tree_layout`, with the module under test where scripts/zelk
    looks for it."""
    root = tree_layout(tmp_path)
    (root / "build" / "debug" / "python").symlink_to(Path(module_dir()).resolve())
    return root


# The cache entries the table is made of, each its help lines, then
# KEY:TYPE=VALUE. The help of the build type names every type, whatever the
# type is: a check that looked for "Debug" (or "Release") anywhere in the
# file would take any tree for one of that type.
def build_type(value: str) -> list[str]:
    return ["//Choose the type of build, options are: None Debug Release RelWithDebInfo", "// MinSizeRel ...",
            f"CMAKE_BUILD_TYPE:STRING={value}"]


def named_python(path: str, kind: str = "UNINITIALIZED") -> list[str]:
    return ["//No help, variable specified on the command line.", f"Python3_EXECUTABLE:{kind}={path}"]


def found_python(path: str, on_path: bool = False) -> list[str]:
    """FindPython's own entry: a program's path when it searched PATH, with
    no help when it took the one it was given."""
    return [*(["//Path to a program."] if on_path else []), f"_Python3_EXECUTABLE:INTERNAL={path}"]


def cmake_cache(build: Path, entries: list[list[str]]) -> str:
    """The CMakeCache.txt that cmake writes in `build` holding `entries`
    (each its help lines, then KEY:TYPE=VALUE): its preamble, then its
    external entries with a blank line after each, then its internal ones
    one after another."""
    def section(name: str) -> list[str]:
        return ["#" * 24, f"# {name} cache entries", "#" * 24, ""]

    lines = ["# This is the CMakeCache file.", f"# For build in directory: {build}",
             "# It was generated by CMake: /usr/bin/cmake",
             "# You can edit this file to change values found and used by cmake.",
             "# If you do not want to change any of the values, simply exit the editor.",
             "# If you do want to change a value, simply edit, save, and exit the editor.",
             "# The syntax for the file is as follows:", "# KEY:TYPE=VALUE",
             "# KEY is the name of a variable in the cache.",
             "# TYPE is a hint to GUIs for the type of VALUE, DO NOT EDIT TYPE!.",
             "# VALUE is the current value for the KEY.", "", *section("EXTERNAL")]
    internal = [entry for entry in entries if ":INTERNAL=" in entry[-1]]
    for entry in entries:
        if entry not in internal:
            lines += [*entry, ""]
    lines += ["", *section("INTERNAL"), *(line for entry in internal for line in entry), ""]
    return "".join(f"{line}\n" for line in lines)


# States of build/debug, each with whether scripts/build has to configure it
# again: the cache's entries (None: no cache) and whether build.ninja is
# there. The entries are as cmake writes them, under their help lines, in a
# cache laid out as cmake lays it out. A -D without a type, which
# scripts/build passes, leaves Python3_EXECUTABLE UNINITIALIZED, and one
# given by hand keeps the type it names: whatever the type, it is the same
# interpreter, and a check that knew one type only would configure the tree
# again on every build. /usr/bin/python3.99 begins as the wanted name does.
# A tree configured without naming an interpreter holds only the one
# FindPython found on PATH (often a pyenv shim): the module is built for
# that one, and /usr/bin/python3 cannot import it.
DEBUG_TYPE = build_type("Debug")
SYSTEM_PYTHON = named_python("/usr/bin/python3")
FOUND_SYSTEM_PYTHON = found_python("/usr/bin/python3")
PYENV_PYTHON = "/home/dev/.pyenv/shims/python3"
BUILD_TREES = [
    pytest.param([DEBUG_TYPE, SYSTEM_PYTHON, FOUND_SYSTEM_PYTHON], True, False, id="as the script configures it"),
    pytest.param([DEBUG_TYPE, named_python("/usr/bin/python3", "FILEPATH"), FOUND_SYSTEM_PYTHON], True, False,
                 id="python named as a file path"),
    pytest.param([DEBUG_TYPE, named_python("/usr/bin/python3", "STRING"), FOUND_SYSTEM_PYTHON], True, False,
                 id="python named as a string"),
    pytest.param([build_type("Release"), SYSTEM_PYTHON, FOUND_SYSTEM_PYTHON], True, True, id="release"),
    pytest.param([build_type(""), SYSTEM_PYTHON, FOUND_SYSTEM_PYTHON], True, True, id="no build type"),
    pytest.param([DEBUG_TYPE, named_python("/usr/bin/python3.99"), found_python("/usr/bin/python3.99")], True, True,
                 id="another python"),
    pytest.param([DEBUG_TYPE, named_python(PYENV_PYTHON, "FILEPATH"), found_python(PYENV_PYTHON)], True, True,
                 id="pyenv python"),
    pytest.param([DEBUG_TYPE, found_python(PYENV_PYTHON, on_path=True)], True, True, id="python found on PATH"),
    pytest.param([DEBUG_TYPE, SYSTEM_PYTHON, FOUND_SYSTEM_PYTHON], False, True, id="no build.ninja"),
    pytest.param(None, False, True, id="fresh clone"),
]


def configures_as_wanted(call: list[str], root: Path) -> bool:
    """Whether this cmake call configures the tree's build/debug for Ninja,
    Debug and /usr/bin/python3."""
    options = dict(zip(call, call[1:]))
    return (options.get("-S") == str(root) and options.get("-B") == str(root / "build" / "debug")
            and options.get("-G") == "Ninja"
            and {"-DCMAKE_BUILD_TYPE=Debug", "-DPython3_EXECUTABLE=/usr/bin/python3"} <= set(call))


@pytest.mark.parametrize("cache,ninja,configures", BUILD_TREES)
def test_build_configures_a_tree_only_when_it_is_not_as_wanted(tmp_path, cache, ninja, configures):
    root = tree_layout(tmp_path)
    build = root / "build" / "debug"
    if cache is not None:
        (build / "CMakeCache.txt").write_text(cmake_cache(build, cache))
    if ninja:
        (build / "build.ninja").write_text("")
    *before, last = calls = cmake_calls(root / "scripts" / "build", tmp_path)
    assert last[:2] == ["--build", str(build)], calls
    assert [configures_as_wanted(call, root) for call in before] == ([True] if configures else []), calls


def script_run(tmp_path: Path, script: str, *args: str, env: dict[str, str] | None = None,
               programs: Path | None = None, stand_ins: dict[str, str] | None = None
               ) -> tuple[list[str], dict[str, str]]:
    """The command line and environment that run one of the scripts with the
    caller's HOME in tmp_path, no QUORVAN_ variables and `programs` (a
    folder) first on PATH; `stand_ins` (name to text) replaces the `cmake`
    that builds nothing and the `dpkg-query` that finds every package."""
    root = scripts_tree(tmp_path)
    home = tmp_path / "home"
    home.mkdir()
    path = stand_in_path(tmp_path, NOTHING_TO_BUILD_CMAKE, stand_ins)
    if programs:
        path = f"{programs}{os.pathsep}{path}"
    environment = {key: value for key, value in os.environ.items() if not key.startswith("QUORVAN_")}
    environment.update(PATH=path, HOME=str(home), **(env or {}))
    return [str(root / "scripts" / script), *args], environment


def run_script(tmp_path: Path, script: str, *args: str, env: dict[str, str] | None = None,
               programs: Path | None = None, stand_ins: dict[str, str] | None = None,
               timeout: float = 120) -> subprocess.CompletedProcess:
    """Runs one of the scripts as `script_run` sets it up, in a session of
    its own: past `timeout` seconds the whole session is ended (the
    stand-in platform the demo started among it) and the test fails."""
    argv, environment = script_run(tmp_path, script, *args, env=env, programs=programs, stand_ins=stand_ins)
    with subprocess.Popen(argv, env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          stdin=subprocess.DEVNULL, start_new_session=True) as process:
        try:
            stdout, stderr = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            raise
    return subprocess.CompletedProcess(argv, process.returncode, stdout, stderr)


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


def command_line(*args: str) -> str:
    """The line the demo shows on standard error before it runs zelk."""
    return " ".join(["$ zelk", *args]) + "\n"


@pytest.mark.parametrize("args,lines", DEMO_RUNS)
def test_demo_runs_the_command_it_is_given(tmp_path, args, lines):
    done = run_script(tmp_path, "demo", *args)
    assert done.returncode == 0, done
    assert done.stderr == command_line(*(args or ["instance", "list"]))
    shown = done.stdout.splitlines()
    assert [line for line in lines if line not in shown] == [], done.stdout


# The bids `instance list` shows of the demo account, in its order.
DEMO_ACTIVE_BIDS = ["llama-finetune", "eval-sweep", "batch-infer", "notebook"]


def test_demo_standard_output_is_zelks_alone_on_a_first_build(tmp_path):
    # zelk's progress line, then its document; the installation, the build
    # and the command line are shown on standard error, in that order.
    done = run_script(tmp_path, "demo", "instance", "list", "--json", stand_ins=FRESH_MACHINE)
    assert done.returncode == 0, done
    progress, _, document = done.stdout.partition("\n")
    assert progress == "Fetching bids...", done.stdout
    assert [bid["name"] for bid in json.loads(document)["bids"]] == DEMO_ACTIVE_BIDS, done.stdout
    assert done.stderr.splitlines() == [
        "apt-get update", "apt-get install",
        "[1/161] Building CXX object CMakeFiles/zelk_util.dir/cli/src/util/file.cpp.o",
        "[161/161] Linking CXX shared module python/_zelk.so",
        "$ zelk instance list --json"], done.stderr


def test_setup_installs_only_what_dpkg_does_not_name_installed(tmp_path):
    # dpkg-query is asked once for every package: it names one removed with
    # its files kept, and leaves out one it has never seen.
    dpkg_query = """#!/bin/sh
echo call >>"$DPKG_CALLS"
for word in "$@"; do
  case $word in
    -*|libyaml-dev) ;;
    cmake) printf '%s deinstall ok config-files\\n' "$word" ;;
    *) printf '%s install ok installed\\n' "$word" ;;
  esac
done
exit 1
"""
    apt_get = '#!/bin/sh\necho "apt-get $*"\n'
    calls = tmp_path / "dpkg-calls"
    done = run_script(tmp_path, "setup", env={"DPKG_CALLS": str(calls)},
                      stand_ins={"dpkg-query": dpkg_query, "apt-get": apt_get, "sudo": FRESH_MACHINE["sudo"]})
    assert done.returncode == 0, done
    assert calls.read_text() == "call\n"
    assert done.stdout.splitlines() == [
        "apt-get update -qq", "apt-get install -y -qq --no-install-recommends cmake libyaml-dev"], done


def test_demo_finds_no_bid_of_an_unknown_name(tmp_path):
    # The name matches no bid: the command says so instead of offering every
    # bid in a picker, which a run without a terminal cannot show.
    done = run_script(tmp_path, "demo", "instance", "info", "typo")
    assert (done.returncode, done.stderr) == (
        1, command_line("instance", "info", "typo") + "zelk: Bid 'typo' not found\n"), done


def table_names(stdout: str) -> list[str]:
    """The first column of the table in `stdout`, without its header."""
    rows = [line for line in stdout.splitlines() if line.startswith("│ ")]
    return [row.split("│")[1].strip() for row in rows[1:]]


# The demo lists bids as the platform does: only the status that --state
# asks for, at most --limit of them, newest first (batch-infer, eval-sweep,
# llama-finetune, notebook, old-run); zelk shows them in its own order.
DEMO_LISTINGS = [
    pytest.param(["-s", "open"], ["eval-sweep"], id="state"),
    pytest.param(["--state", "allocated"], ["llama-finetune"], id="another state"),
    pytest.param(["--limit", "2"], ["eval-sweep", "batch-infer"], id="limit"),
    pytest.param(["--all", "--limit", "4"], ["llama-finetune", "eval-sweep", "batch-infer", "notebook"],
                 id="limit with all"),
    # The newest bid is not open: the status narrows before the limit counts.
    pytest.param(["-s", "open", "--limit", "1"], ["eval-sweep"], id="state and limit"),
]


@pytest.mark.parametrize("args,names", DEMO_LISTINGS)
def test_demo_lists_the_bids_its_filters_ask_for(tmp_path, args, names):
    done = run_script(tmp_path, "demo", "instance", "list", *args)
    assert (done.returncode, done.stderr) == (0, command_line("instance", "list", *args)), done
    assert table_names(done.stdout) == names, done.stdout
    assert f"Total: {len(names)} bid(s)" in done.stdout.splitlines()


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


# The user's ssh, failing as ssh fails on a host name that does not resolve;
# records each call's arguments on one line.
UNRESOLVING_SSH = """#!/bin/sh
printf '%s\\n' "$*" >>"$SSH_RECORD"
for word in "$@"; do
  case $word in ubuntu@*) host=${word#ubuntu@} ;; esac
done
echo "ssh: Could not resolve hostname $host: Name or service not known" >&2
exit 255
"""


def programs_folder(tmp_path: Path, **programs: str) -> Path:
    folder = tmp_path / "user-bin"
    folder.mkdir()
    for name, text in programs.items():
        (folder / name).write_text(text)
        (folder / name).chmod(0o755)
    return folder


# What the README says of the commands that connect: they go straight to the
# connection, which fails on the demo's host, and ssh's own words end the
# run. `ssh NAME` first waits until the host answers a batch login: the
# demo's hosts answer it at once, the user's ssh never sees it, and the run
# ends well before the two minutes that wait allows.
DEMO_CONNECTIONS = [
    pytest.param(["ssh", "llama-finetune"], "Connecting to ubuntu@inst_1.demo.example (node 0/2)...",
                 ["ubuntu@inst_1.demo.example"], id="ssh"),
    pytest.param(["instance", "ssh", "batch-infer"], "Connecting to ubuntu@inst_3.demo.example...",
                 ["ubuntu@inst_3.demo.example"], id="instance ssh"),
    pytest.param(["k8s", "ssh", "research-k8s"],
                 "Connecting to cluster 'research-k8s' at research-k8s.demo.example...",
                 ["ubuntu@research-k8s.demo.example"], id="k8s ssh"),
]


@pytest.mark.parametrize("args,line,calls", DEMO_CONNECTIONS)
def test_demo_ssh_stops_at_the_connection(tmp_path, args, line, calls):
    record = tmp_path / "ssh-record"
    done = run_script(tmp_path, "demo", *args, programs=programs_folder(tmp_path, ssh=UNRESOLVING_SSH),
                      env={"SSH_RECORD": str(record)}, timeout=60)
    host = calls[-1].removeprefix("ubuntu@")
    assert (done.returncode, done.stderr) == (
        255, command_line(*args) + f"ssh: Could not resolve hostname {host}: Name or service not known\n"), done
    assert line in done.stdout.splitlines(), done.stdout
    assert record.read_text().splitlines() == calls


def test_demo_ssh_reaches_the_machines_own_ssh(tmp_path):
    if shutil.which("ssh") is None:
        pytest.skip("no ssh on PATH")
    done = run_script(tmp_path, "demo", "ssh", "batch-infer", timeout=60)
    assert done.returncode == 255, done
    assert "SSH is ready!" in done.stdout and "inst_3.demo.example" in done.stderr, done


def test_demo_update_kubeconfig_stops_at_the_fetch(tmp_path):
    # It asks for the project on the terminal first.
    record = tmp_path / "ssh-record"
    argv, env = script_run(tmp_path, "demo", "k8s", "update-kubeconfig", "research-k8s",
                           programs=programs_folder(tmp_path, ssh=UNRESOLVING_SSH), env={"SSH_RECORD": str(record)})
    with Terminal.program(argv, env) as term:
        term.expect("Select project:", timeout=60)
        term.send(ENTER)
        status, _ = term.finish(timeout=60)
    shown = term.output
    assert status == 1, shown
    assert ("zelk: Failed to fetch kubeconfig via SSH: ssh: Could not resolve hostname research-k8s.demo.example: "
            "Name or service not known") in shown
    (call,) = record.read_text().splitlines()
    assert call.endswith("ubuntu@research-k8s.demo.example cat ~/.kube/config"), call


def test_launcher_reports_a_failed_command_in_one_line(tmp_path):
    done = run_script(tmp_path, "zelk", "instance", "list")
    assert (done.returncode, done.stdout, done.stderr) == (
        1, "", "zelk: QUORVAN_API_KEY environment variable not set\n"), done


def test_launcher_without_a_built_module_says_what_to_run(tmp_path):
    # A fresh clone: nothing built, so no traceback but what to run first.
    root = tmp_path / "clone"
    root.mkdir()
    (root / "scripts").symlink_to(SOURCE / "scripts")
    environment = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    done = subprocess.run([str(root / "scripts" / "zelk"), "--help"], env=environment, capture_output=True,
                          text=True, stdin=subprocess.DEVNULL, timeout=60)
    assert (done.returncode, done.stdout, done.stderr) == (
        1, "", "zelk: the module is not built yet: run scripts/build (or scripts/demo, which builds it) first\n"), done
