"""The module as Python sees it: its attributes, the binding and conversion
of `args`, the results and exceptions of `run`, and what a run leaves behind."""

import json
import shutil
import subprocess
import textwrap
from pathlib import Path

import pytest

import demo_data
from module_runs import module_dir, start_blocked
from platform_env import platform_env


def run_script(zelk, code):
    proc = zelk.python(textwrap.dedent(code))
    assert proc.returncode == 0, proc.stderr.decode()
    return proc


def test_module_attributes(zelk):
    run_script(zelk, """
        import sys, types
        import _zelk
        assert _zelk.__name__ == "_zelk"
        assert _zelk.__doc__ == ""
        assert _zelk.__all__ == ["run"]
        assert [n for n in dir(_zelk) if not n.startswith("_")] == ["run"]
        run = _zelk.run
        assert isinstance(run, types.BuiltinFunctionType)
        assert run.__name__ == "run" and run.__module__ == "_zelk"
        assert run.__self__ is _zelk
        assert run.__doc__ is None
        assert run.__text_signature__ == "(args)"
        # A second import hands back the very same module object.
        del sys.modules["_zelk"]
        import _zelk as again
        assert again is _zelk and again.run is run
    """)


def test_only_the_init_function_is_exported():
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm is not installed")
    (module,) = Path(module_dir()).glob("_zelk*.so")
    listing = subprocess.run([nm, "-D", "--defined-only", str(module)], capture_output=True,
                             text=True, check=True).stdout
    assert [line.split()[-1] for line in listing.splitlines()] == ["PyInit__zelk"]


# Each call runs in one process; nothing here may print, so a refused call
# that ran anything by mistake shows up on standard output.
CALLS = [
    ('run(["zelk"])', ["status", -1]),
    ('run(args=("zelk",))', ["status", -1]),
    ("run([])", ["status", -1]),
    ('run([Str("zelk"), Str("word")])', ["status", -1]),
    ('run(Seq(["zelk"], bad_len=True))', ["status", -1]),
    # A length far beyond what the sequence yields is only a hint.
    ('run(Seq(["zelk"], length=sys.maxsize))', ["status", -1]),
    ('run(Seq(["zelk"], length=2**40))', ["status", -1]),
    ("run()", ["TypeError", "run() missing 1 required positional argument: 'args'"]),
    ('run(["zelk"], ["zelk"])', ["TypeError", "run() takes 1 positional argument but 2 were given"]),
    ('run(argv=["zelk"])', ["TypeError", "run() got an unexpected keyword argument 'argv'"]),
    ('run(["zelk"], args=["zelk"])', ["TypeError", "run() got multiple values for argument 'args'"]),
    ('run("zelk --help")', ["TypeError", "argument 'args': a str is not taken as a list of strings"]),
    ('run(Str("zelk --help"))', ["TypeError", "argument 'args': a str is not taken as a list of strings"]),
    ('run({"zelk"})', ["TypeError", "argument 'args': 'set' object is not a sequence of str"]),
    ('run(iter(["zelk", "--help"]))',
     ["TypeError", "argument 'args': 'list_iterator' object is not a sequence of str"]),
    ('run(x for x in ["zelk", "--help"])',
     ["TypeError", "argument 'args': 'generator' object is not a sequence of str"]),
    ('run(["zelk", 5])', ["TypeError", "argument 'args': expected str items, got 'int'"]),
    ('run(["zelk", b"--help"])', ["TypeError", "argument 'args': expected str items, got 'bytes'"]),
    ('run(["zelk", "\\udc80"])',
     ["UnicodeEncodeError", "'utf-8' codec can't encode character '\\udc80' in position 0: surrogates not allowed"]),
    ('run(Seq(["zelk", "--help"], fail_at=1))', ["ValueError", "item 1 unreadable"]),
]


def test_binding_and_conversion_of_args(zelk):
    proc = run_script(zelk, """
        import json, sys
        from _zelk import run

        class Str(str):
            pass

        class Seq:
            def __init__(self, items, fail_at=None, bad_len=False, length=None):
                self.items, self.fail_at, self.bad_len, self.length = items, fail_at, bad_len, length
            def __len__(self):
                if self.bad_len:
                    raise OSError("no length")
                return len(self.items) if self.length is None else self.length
            def __getitem__(self, i):
                if i == self.fail_at:
                    raise ValueError(f"item {i} unreadable")
                return self.items[i]

        out = []
        for call in json.loads(CALLS_JSON):
            try:
                value = eval(call)
                out.append(["status", value] if type(value) is int else ["odd", repr(value)])
            except BaseException as exc:
                out.append([type(exc).__name__, str(exc)])
        sys.stderr.write(json.dumps(out))
    """.replace("CALLS_JSON", repr(json.dumps([c for c, _ in CALLS]))))
    assert proc.stdout == b""
    got = json.loads(proc.stderr)
    assert len(got) == len(CALLS)
    for (call, expected), actual in zip(CALLS, got):
        assert actual == expected, call


@pytest.mark.parametrize("args, status, on_stdout, on_stderr", [
    (["--help"], 0, True, False),
    (["help"], 0, True, False),
    (["k8s", "--help"], 0, True, False),
    (["instance", "list", "-h"], 0, True, False),
    (["help", "k8s", "ssh"], 0, True, False),
    (["help", "bogus"], 2, False, True),
    (["ssh", "--node", "0x10"], 2, False, True),
    (["instance"], 2, False, True),
    (["k8s"], 2, False, True),
    (["instance", "list", "--bogus"], 2, False, True),
    (["instance", "list", "--limit", "x"], 2, False, True),
    ([], -1, False, False),
    (["auth", "login", "--bogus"], -1, False, False),
])
def test_dispatch_statuses(zelk, args, status, on_stdout, on_stderr):
    result = zelk.run(*args)
    assert result.returned, result
    assert result.status == status
    assert bool(result.stdout) == on_stdout, result.out
    assert bool(result.stderr) == on_stderr, result.err


COMMANDS = [
    ["ssh", "b1"],
    ["instance", "ssh", "b1"],
    ["instance", "list"],
    ["instance", "create", "-i", "t", "-r", "r", "-m", "1"],
    ["instance", "delete", "b1"],
    ["instance", "info", "b1"],
    ["instance", "list-types"],
    ["k8s", "list"],
    ["k8s", "info", "c1"],
    ["k8s", "ssh", "c1"],
    ["k8s", "update-kubeconfig", "c1"],
]


@pytest.mark.parametrize("args", COMMANDS, ids=" ".join)
def test_failed_command_raises_runtime_error_with_its_outermost_message(zelk, args):
    # Without an API key every command fails before its first output.
    result = zelk.run(*args)
    assert not result.returned and result.returncode == 0, result
    assert result.exception == ("RuntimeError", "QUORVAN_API_KEY environment variable not set")
    assert result.stdout == b""


def routing_scenario() -> dict:
    """One project holding the bid b1 (one running instance) and the
    cluster c1, no SSH keys."""
    now = demo_data.utc_now()
    data = demo_data.account(now)
    data["projects"] = data["projects"][:1]
    data["bids"] = [demo_data.bid(now, "bid_b1", "b1", "proj_research", "Allocated", "it_h100x8", "r1", ["inst_3"], 1,
                                  hours=1)]
    data["clusters"] = {"proj_research": [demo_data.cluster(now, "clust_c1", "proj_research", "c1", "r1", "Available",
                                                            [], kube_host="10.0.0.9", hours=2)]}
    data["instances"] = {"proj_research": data["instances"]["proj_research"]}
    s = demo_data.scenario_from(data)
    s["routes"] += [
        {"method": "GET", "path": "/v2/ssh-keys", "responses": [demo_data.ok([])]},
        {"method": "GET", "path": "/v2/spot/bids", "query": "name=b1",
         "responses": [demo_data.ok({"data": data["bids"], "next_cursor": None})]},
    ]
    return s


def down(text: str) -> str:
    return f'ResponseError(ResponseContent {{ status: 500, content: "{text}", entity: None }})'


FOUND_B1 = ("Looking for bid 'b1'...\nFound bid 'b1' (FID: bid_b1) in project 'proj_research'\n"
            "Fetching instances for this bid...\n")
INSTANCES = ("/v2/instances", "project=proj_research", "instances down")
ANY_INSTANCES = ("/v2/instances", None, "instances down")
# Each command line, the one route that fails for it with a 500 (path, query
# or None for any, body text) and the message and output that only its own
# body gives.
ROUTED = [
    (["ssh", "b1"], ANY_INSTANCES, down("instances down"), FOUND_B1),
    (["instance", "ssh", "b1"], ANY_INSTANCES, down("instances down"), FOUND_B1),
    (["instance", "list"], ("/v2/spot/bids", "", "bids down"), down("bids down"), "Fetching bids...\n"),
    (["instance", "create", "-i", "t", "-r", "r", "-m", "1"], None,
     "No SSH keys found for project 'research'. Please add SSH keys before creating instances.",
     "Using project: research (proj_research)\n"),
    (["instance", "delete", "b1"], None, "Failed to get confirmation",
     "Looking for bid 'b1'...\n\nBid to delete:\n  Name:   b1\n  FID:    bid_b1\n  Type:   it_h100x8\n"
     "  Status: Allocated\n  Instances: 1/1\n\n"),
    (["instance", "info", "b1"], INSTANCES, down("instances down"), "Looking for bid 'b1'...\n"),
    (["instance", "list-types"], ("/v2/spot/availability", None, "availability down"), down("availability down"),
     "Fetching instance types...\n"),
    (["k8s", "list"], INSTANCES, down("instances down"), "Fetching clusters...\n"),
    (["k8s", "info", "c1"], INSTANCES, down("instances down"), ""),
    (["k8s", "ssh", "c1"], ("/v2/ssh-keys", None, "keys down"), down("keys down"), ""),
    (["k8s", "update-kubeconfig", "c1"], None, "Failed to fetch kubeconfig via SSH: ssh: stand-in refuses",
     "Fetching kubeconfig from cluster 'c1' (10.0.0.9)...\n"),
]


@pytest.mark.parametrize("args, failing, message, stdout", ROUTED, ids=[" ".join(r[0]) for r in ROUTED])
def test_each_command_reaches_its_own_body(zelk, platform, args, failing, message, stdout):
    scenario = routing_scenario()
    if failing:
        path, query, text = failing
        route = {"method": "GET", "path": path, "responses": [{"status": 500, "body": text}]}
        if query is not None:
            route["query"] = query
        scenario["routes"].insert(0, route)
    platform.set_scenario(scenario)
    # Nothing may reach a real host.
    zelk.add_program("ssh", "#!/bin/sh\nprintf 'ssh: stand-in refuses' >&2\nexit 255\n")
    result = zelk.run(*args, env=platform_env(platform))
    assert result.exception == ("RuntimeError", message), result
    assert result.out == stdout


def test_several_runs_in_one_process_each_start_afresh(zelk):
    run_script(zelk, """
        import os, signal, threading
        from _zelk import run

        def outcome(args):
            try:
                return run(args)
            except RuntimeError as exc:
                return "error"

        for _ in range(2):
            assert outcome(["zelk", "--help"]) == 0
            assert outcome(["zelk", "instance"]) == 2
            assert outcome(["zelk"]) == -1
            assert outcome(["zelk", "instance", "list"]) == "error"
            # Nothing of a run survives it.
            assert threading.active_count() == 1

        # Runs from several threads at once each have their own runtime.
        results = []
        threads = [threading.Thread(target=lambda: results.append(outcome(["zelk", "k8s", "-h"])))
                   for _ in range(4)]
        for t in threads: t.start()
        for t in threads: t.join()
        assert results == [0] * 4

        # Python's own Ctrl+C handling is back after the runs.
        assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
        try:
            os.kill(os.getpid(), signal.SIGINT)
            for _ in range(1000):
                pass
        except KeyboardInterrupt:
            pass
        else:
            raise AssertionError("SIGINT did not raise KeyboardInterrupt")
    """)


def test_second_interpreter_cannot_load_the_module(zelk):
    proc = run_script(zelk, """
        import _zelk
        try:
            import _xxsubinterpreters as interpreters
        except ImportError:
            print("skip")
            raise SystemExit(0)
        interp = interpreters.create()
        try:
            interpreters.run_string(interp, "import _zelk")
        except interpreters.RunFailedError as exc:
            assert "ImportError" in str(exc), exc
            print("refused")
        else:
            print("loaded")
        interpreters.destroy(interp)
        # The first interpreter keeps its module.
        assert _zelk.run(["zelk"]) == -1
    """)
    if proc.stdout == b"skip\n":
        pytest.skip("this interpreter has no subinterpreter module")
    assert proc.stdout == b"refused\n"


def test_other_python_threads_run_while_a_command_blocks(zelk, silent_platform):
    start_blocked(zelk, silent_platform).kill()
    proc = zelk.python(textwrap.dedent("""
        import os, threading, time
        import _zelk

        def ticker():
            # Counts only while the run is in progress.
            time.sleep(0.5)
            for _ in range(20):
                time.sleep(0.01)
            os.write(1, b"ticked\\n")
            os._exit(7)

        threading.Thread(target=ticker, daemon=True).start()
        _zelk.run(["zelk", "instance", "list"])
        os._exit(3)
    """), env=platform_env(silent_platform), timeout=30)
    assert proc.returncode == 7 and proc.stdout.endswith(b"ticked\n"), proc
