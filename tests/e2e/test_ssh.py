"""`ssh` and `instance ssh` with a bid name, against the stand-in platform
and a stand-in `ssh` first on PATH: the node chosen, the waits, the login and
one-node command that replace the process with ssh, and the command run on
every node at once with its output printed per node."""

from __future__ import annotations

import pytest

import demo_data
from platform_env import platform_env
from ssh_scenarios import LOOKUP, PROBE, READY, Ssh, gpu_bid, node, scenario, three_nodes


@pytest.mark.parametrize("args,expected_argv,printed", [
    pytest.param([], ["ubuntu@gpu-run-1.example"], "Connecting to ubuntu@gpu-run-1.example (node 0/3)...\n",
                 id="login to node 0 by default"),
    pytest.param(["--node", "1"], ["ubuntu@gpu-run-2.example"],
                 "Connecting to ubuntu@gpu-run-2.example (node 1/3)...\n", id="node 1 is the second by natural order"),
    pytest.param(["--node", "2", "--", "nvidia-smi", "-L", "a b"],
                 ["ubuntu@gpu-run-10.example", "nvidia-smi", "-L", "a b"],
                 "[node-2] Running: nvidia-smi -L a b\n", id="command on one node keeps each word one argument"),
])
def test_process_becomes_ssh(zelk, platform, args, expected_argv, printed):
    now = demo_data.utc_now()
    nodes = three_nodes(now)
    platform.set_scenario(scenario([gpu_bid(now, instances=nodes)], [nodes]))
    ssh = Ssh(zelk)
    for command in (["ssh"], ["instance", "ssh"]):
        (zelk.bin / "ssh-calls.jsonl").unlink(missing_ok=True)
        result = zelk.run(*command, "gpu-run", *args, env=platform_env(platform, ZELK_TEST_MARK="kept"))
        assert not result.returned and result.exception is None, result
        assert result.status == 7, result
        assert result.out == LOOKUP + "Found 3 instance(s) for bid 'gpu-run'\n" + READY + printed
        target = expected_argv[0]
        assert ssh.argvs() == [PROBE + [target, "true"], expected_argv]
        # ssh keeps the environment (less the API key) and the working
        # directory, starts with SIGPIPE at its default, and gets no
        # descriptor of ours beyond the standard streams (the platform
        # connection, the signal pipe).
        for call in ssh.calls():
            assert (call["extra_fds"], call["sigpipe_ignored"], call["cwd"], call["mark"], call["key"]) == \
                ([], False, str(zelk.root), "kept", None), call


def test_single_instance_login_and_show_forms(zelk, platform):
    now = demo_data.utc_now()
    only = [node(now, "inst_a", "solo")]
    platform.set_scenario(scenario([gpu_bid(now, instances=only)], [only]))
    ssh = Ssh(zelk)
    result = zelk.run("ssh", "gpu-run", "--node", "0", env=platform_env(platform))
    assert result.status == 7 and result.out.endswith(READY + "Connecting to ubuntu@solo.example...\n"), result
    result = zelk.run("ssh", "gpu-run", "--show", env=platform_env(platform))
    assert result.returned and result.status == 0, result
    assert result.out.endswith("instance(s) for bid 'gpu-run'\nssh ubuntu@solo.example\n"), result
    # Show mode never waits for SSH and starts nothing.
    assert len(ssh.calls()) == 2


@pytest.mark.parametrize("args,tail", [
    pytest.param(["--show"], "[node-0] ssh ubuntu@gpu-run-1.example\n", id="login"),
    pytest.param(["--show", "--node", "2"], "[node-2] ssh ubuntu@gpu-run-10.example\n", id="login on node 2"),
    pytest.param(["--show", "--node", "0", "--", "uptime", "-p"], "[node-0] ssh ubuntu@gpu-run-1.example uptime -p\n",
                 id="command on one node"),
    pytest.param(["--show", "--", "echo", "a b"],
                 "[node-0] ssh ubuntu@gpu-run-1.example echo 'a b'\n"
                 "[node-1] (no SSH destination available)\n"
                 "[node-2] ssh ubuntu@gpu-run-10.example echo 'a b'\n", id="command on every node"),
])
def test_show_prints_lines_and_starts_nothing(zelk, platform, args, tail):
    now = demo_data.utc_now()
    nodes = three_nodes(now)
    nodes[2]["ssh_destination"] = None   # gpu-run-2, node 1
    platform.set_scenario(scenario([gpu_bid(now, instances=nodes)], [nodes]))
    ssh = Ssh(zelk)
    result = zelk.run("ssh", "gpu-run", *args, env=platform_env(platform))
    assert result.returned and result.status == 0, result
    assert result.out == LOOKUP + "Found 3 instance(s) for bid 'gpu-run'\n" + tail
    assert ssh.calls() == []


@pytest.mark.parametrize("change,args,error", [
    pytest.param(None, ["--node=-1"], "Node index -1 out of range. Bid 'gpu-run' has 3 instance(s) (valid: 0-2).",
                 id="negative node"),
    pytest.param(None, ["--node", "3", "--", "ls"],
                 "Node index 3 out of range. Bid 'gpu-run' has 3 instance(s) (valid: 0-2).", id="node past the end"),
    pytest.param("provisioning", ["--no-wait"],
                 "No running instances for bid 'gpu-run'. Use without --no-wait to wait for instances.",
                 id="no-wait wins over the status"),
    pytest.param("Preempting", [], "Bid 'gpu-run' is being preempted - instances are shutting down", id="preempting"),
    pytest.param("Terminated", [], "Bid 'gpu-run' is terminated - no instances available", id="terminated"),
    pytest.param("node 0 without destination", ["--show"],
                 "Instance does not have an SSH destination yet. It may still be provisioning.",
                 id="show on node 0 without destination"),
    pytest.param("node 0 without destination", [],
                 "Instance does not have an SSH destination yet. It may still be provisioning.",
                 id="login on node 0 without destination waits for nothing"),
    # ssh would get the destination cut at the NUL.
    pytest.param("node 0 destination holding a NUL", [],
                 "Refused to start ssh: its argument 7 holds a NUL byte and would reach the program cut short there",
                 id="the readiness probe is not started for a destination holding a NUL"),
    pytest.param("node 0 destination holding a NUL", ["--no-wait"],
                 "Failed to execute ssh: Refused to start ssh: its argument 1 holds a NUL byte and would reach the "
                 "program cut short there", id="the login is not started for a destination holding a NUL"),
])
def test_failures_before_anything_starts(zelk, platform, change, args, error):
    now = demo_data.utc_now()
    nodes = three_nodes(now)
    status = "Allocated"
    if change == "provisioning" or change in ("Preempting", "Terminated"):
        for n in nodes:
            n["status"] = "STATUS_STARTING"
        status = change if change != "provisioning" else "Terminated"
    if change == "node 0 without destination":
        nodes[1]["ssh_destination"] = None
    if change == "node 0 destination holding a NUL":
        nodes[1]["ssh_destination"] = "gpu-run-1.example\0-oProxyCommand=touch mark"
    platform.set_scenario(scenario([gpu_bid(now, status, nodes)], [nodes]))
    ssh = Ssh(zelk)
    result = zelk.run("ssh", "gpu-run", *args, env=platform_env(platform))
    assert result.exception == ("RuntimeError", error), result
    assert ssh.calls() == []
    assert not any(r["target"].startswith("/v2/spot/bids/") for r in platform.requests)


def test_open_bid_waits_for_instances_then_looks_up_again(zelk, platform):
    now = demo_data.utc_now()
    starting = [node(now, "inst_a", "gpu-run-1", "STATUS_STARTING", None)]
    running = [node(now, "inst_a", "gpu-run-1")]
    # The lookup sees an Open bid; the poll and the second lookup see it Allocated.
    platform.set_scenario(scenario([gpu_bid(now, "Open", starting), gpu_bid(now, "Allocated", running)],
                                   [starting, running]))
    ssh = Ssh(zelk)
    result = zelk.run("ssh", "gpu-run", "--show", env=platform_env(platform))
    assert result.returned and result.status == 0, result
    found = "Found 1 instance(s) for bid 'gpu-run'\n"
    assert result.out == (LOOKUP + found + "Waiting for instance(s) to start... (press Ctrl+C to cancel)\n"
                          "\r\x1b[K⠋ [00:00] Allocated | Instances: 1/1\n\nAll 1 instance(s) are now running!\n"
                          "Use 'zelk ssh gpu-run' to connect.\n" + LOOKUP + found + "ssh ubuntu@gpu-run-1.example\n")
    assert ssh.calls() == []


def test_bid_terminated_while_waiting(zelk, platform):
    now = demo_data.utc_now()
    starting = [node(now, "inst_a", "gpu-run-1", "STATUS_STARTING", None)]
    platform.set_scenario(scenario([gpu_bid(now, "Paused", starting), gpu_bid(now, "Terminated", starting)],
                                   [starting]))
    result = zelk.run("ssh", "gpu-run", "--", "ls", env=platform_env(platform))
    assert result.exception == ("RuntimeError", "Bid 'gpu-run' was terminated while waiting"), result


def test_every_node_runs_at_once_and_prints_in_node_order(zelk, platform):
    now = demo_data.utc_now()
    nodes = [node(now, "inst_a", "n-1"), node(now, "inst_b", "n-2"), node(now, "inst_c", "n-3"),
             node(now, "inst_d", "n-4")]
    nodes[2]["ssh_destination"] = None
    nodes[3]["ssh_destination"] = ""
    platform.set_scenario(scenario([gpu_bid(now, instances=nodes)], [nodes]))
    ssh = Ssh(zelk, {"nodes": {
        # The first node ends last, once the other two have ended; its lines still come first.
        "ubuntu@n-1.example": {"out": "a\r\nb", "err": "warn\n", "code": 1, "after_ends": 2},
        "ubuntu@n-2.example": {"out": "\n\xff\xfeok\rx\n", "code": 3, "delay": 0.3},
        "ubuntu@": {"err": "ssh: Could not resolve hostname : Name or service not known\r\n", "code": 255},
    }})
    result = zelk.run("ssh", "gpu-run", "--", "echo", "a b", env=platform_env(platform))
    # Every node's command failed (1, 3 and ssh's own 255); node 2 never ran.
    assert result.exception == ("RuntimeError", "Command failed on 3 of 4 node(s)"), result
    header = "Running command on 4 node(s) in parallel: echo a b\n"
    waits = READY * 3   # node 2 has no destination; the empty one is probed
    assert result.out == (LOOKUP + "Found 4 instance(s) for bid 'gpu-run'\n" + waits + header +
                          "[node-0] a\n[node-0] b\n[node-1] \n[node-1] \ufffd\ufffdok\rx\n")
    assert result.err == "[node-0] warn\n[node-3] ssh: Could not resolve hostname : Name or service not known\n"
    calls = ssh.calls()
    probes = [c["argv"] for c in calls if "BatchMode=yes" in c["argv"]]
    assert probes == [PROBE + [t, "true"] for t in ("ubuntu@n-1.example", "ubuntu@n-2.example", "ubuntu@")]
    runs = [c for c in calls if "BatchMode=yes" not in c["argv"]]
    assert sorted(c["argv"][0] for c in runs) == ["ubuntu@", "ubuntu@n-1.example", "ubuntu@n-2.example"]
    # Nodes started at the same time hold none of each other's pipes, and
    # neither they nor the probes see the API key.
    assert all(c["extra_fds"] == [] and not c["sigpipe_ignored"] and c["key"] is None for c in calls), calls
    assert all(c["argv"][1:] == ["echo", "a b"] for c in runs)
    # Every probe ends before the first node starts, and every node starts
    # before the slow first one ends.
    assert max(c["end"] for c in calls if c["argv"] in probes) <= min(c["start"] for c in runs)
    (first,) = [c for c in runs if c["argv"][0] == "ubuntu@n-1.example"]
    assert max(c["start"] for c in runs) < first["end"]


def test_no_wait_skips_probes_and_a_node_that_cannot_start_fails_the_run_after_all_output(zelk, platform):
    now = demo_data.utc_now()
    nodes = [node(now, "inst_a", "n-1"), node(now, "inst_b", "n-2"), node(now, "inst_c", "n-3")]
    # An argument this long cannot be handed to any program.
    nodes[1]["ssh_destination"] = "h" * 200_000
    platform.set_scenario(scenario([gpu_bid(now, instances=nodes)], [nodes]))
    ssh = Ssh(zelk, {"nodes": {"ubuntu@n-1.example": {"out": "one\n"}, "ubuntu@n-3.example": {"out": "three\n"}}})
    result = zelk.run("ssh", "gpu-run", "--no-wait", "--", "hostname", env=platform_env(platform))
    assert result.exception == ("RuntimeError", "Command failed on 1 of 3 node(s)"), result
    assert result.out.endswith("Running command on 3 node(s) in parallel: hostname\n[node-0] one\n[node-2] three\n")
    assert result.err == "[node-1] Failed to execute ssh: Argument list too long\n"
    assert not any("BatchMode=yes" in argv for argv in ssh.argvs())


def test_without_ssh_on_the_path(zelk, platform):
    now = demo_data.utc_now()
    nodes = [node(now, "inst_a", "n-1")]
    platform.set_scenario(scenario([gpu_bid(now, instances=nodes)], [nodes]))
    result = zelk.run("ssh", "gpu-run", "--no-wait", env=platform_env(platform, PATH=str(zelk.bin)))
    assert result.exception == ("RuntimeError", "Failed to execute ssh: No such file or directory"), result
    assert result.out.endswith("Connecting to ubuntu@n-1.example...\n")
    result = zelk.run("ssh", "gpu-run", "--no-wait", "--", "true", env=platform_env(platform, PATH=str(zelk.bin)))
    assert result.exception == ("RuntimeError", "Command failed on 1 of 1 node(s)"), result
    assert result.err == "[node-0] Failed to execute ssh: No such file or directory\n"


# Records when it started and ended, then prints its target.
SPANS_SSH = """#!/bin/sh
start=$(date +%s.%N)
sleep 0.3
echo "$start $(date +%s.%N)" >> "$(dirname "$0")/spans.log"
echo "on $1"
"""


def test_at_most_64_nodes_run_at_once(zelk, platform):
    now = demo_data.utc_now()
    nodes = [node(now, f"inst_{i:02}", f"n-{i:02}") for i in range(65)]
    platform.set_scenario(scenario([gpu_bid(now, instances=nodes)], [nodes]))
    zelk.add_program("ssh", SPANS_SSH)
    result = zelk.run("ssh", "gpu-run", "--no-wait", "--", "true", env=platform_env(platform))
    assert result.returned and result.status == 0, result
    assert result.out.endswith("".join(f"[node-{i}] on ubuntu@n-{i:02}.example\n" for i in range(65))), result
    spans = [tuple(map(float, line.split())) for line in (zelk.bin / "spans.log").read_text().splitlines()]
    assert len(spans) == 65
    # The spans lie inside the children's lives: more than 64 overlapping
    # would mean more than 64 children at once; the last one starts only
    # after an earlier one has ended.
    for start, _ in spans:
        assert sum(1 for s, e in spans if s <= start < e) <= 64
    assert min(e for _, e in spans) <= max(s for s, _ in spans)
