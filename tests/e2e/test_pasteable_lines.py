"""Command lines printed to be pasted (`--show` of `ssh`, `instance ssh` and
`k8s ssh`) read back by /bin/sh as exactly the arguments zelk would hand to
ssh, however hostile the destination from the platform or the words typed."""

from __future__ import annotations

import shlex
import subprocess

import pytest

import create_scenarios as create
import demo_data
import kubeconfig_setup as kube
from cluster_scenarios import scenario as cluster_scenario, ssh_account
from platform_env import platform_env
from ssh_scenarios import gpu_bid, node, scenario

HOSTILE_HOST = "h;touch pwned-host $(id) `id`"
# Control characters are left out: how they show is the terminal's concern.
HOSTILE_WORDS = ["echo", "it's", "$HOME", "a b", "~/x", "*", "", "a|b>c", "; touch pwned-word", "plain-word"]


def read_back(arguments: str, cwd=None) -> list[str]:
    """The words /bin/sh makes of `arguments`, one per NUL."""
    done = subprocess.run(["/bin/sh", "-c", "printf '%s\\0' " + arguments], capture_output=True, timeout=10, cwd=cwd)
    assert done.returncode == 0, done
    return done.stdout.decode().split("\0")[:-1]


def shown_lines(out: str, prefix: str) -> list[str]:
    """The arguments after `prefix` of each printed line that starts with it."""
    return [line[len(prefix):] for line in out.split("\n") if line.startswith(prefix)]


@pytest.mark.parametrize("args,prefixes", [
    pytest.param([], ["ssh "], id="login on the only node"),
    pytest.param(["--node", "0", "--", *HOSTILE_WORDS], ["[node-0] ssh "], id="command on one node"),
    pytest.param(["--", *HOSTILE_WORDS], ["[node-0] ssh "], id="command on every node"),
])
def test_ssh_show_lines_read_back_word_for_word(zelk, platform, args, prefixes):
    now = demo_data.utc_now()
    only = [node(now, "inst_a", "solo", destination=HOSTILE_HOST)]
    platform.set_scenario(scenario([gpu_bid(now, instances=only)], [only]))
    for command in (["ssh"], ["instance", "ssh"]):
        result = zelk.run(*command, "gpu-run", "--show", *args, env=platform_env(platform))
        assert result.returned and result.status == 0, result
        words = args[args.index("--") + 1:] if "--" in args else []
        (line,) = shown_lines(result.out, prefixes[0])
        assert read_back(line) == ["ubuntu@" + HOSTILE_HOST, *words]
        assert not list(zelk.root.glob("pwned*"))


def test_login_lines_of_several_nodes_read_back_word_for_word(zelk, platform):
    """A bid of several nodes prints its login line with the node's index
    in front; what follows must still read back as the one destination.
    Read with shlex, which runs nothing even when the quoting is lost."""
    # Each node its own destination, so a line read back shows which node it logs in to.
    hosts = [HOSTILE_HOST, "it's $HOME", "a b*"]
    now = demo_data.utc_now()
    nodes = [node(now, f"inst_{i}", f"gpu-run-{i}", destination=host) for i, host in enumerate(hosts)]
    platform.set_scenario(scenario([gpu_bid(now, instances=nodes)], [nodes]))
    for command in (["ssh"], ["instance", "ssh"]):
        for index, host in enumerate(hosts):
            choice = ["--node", str(index)] if index else []  # a login goes to node 0 unless told
            result = zelk.run(*command, "gpu-run", "--show", *choice, env=platform_env(platform))
            assert result.returned and result.status == 0, result
            (line,) = shown_lines(result.out, f"[node-{index}] ssh ")
            assert shlex.split(line) == ["ubuntu@" + host], line


def test_plain_show_lines_print_unchanged(zelk, platform):
    now = demo_data.utc_now()
    only = [node(now, "inst_a", "solo", destination="10.0.0.7")]
    platform.set_scenario(scenario([gpu_bid(now, instances=only)], [only]))
    result = zelk.run("ssh", "gpu-run", "--show", "--", "nvidia-smi", "-L", "--format=csv", env=platform_env(platform))
    assert result.out.endswith("\n[node-0] ssh ubuntu@10.0.0.7 nvidia-smi -L --format=csv\n"), result


def test_k8s_ssh_show_line_reads_back_word_for_word(zelk, platform):
    data = ssh_account()
    data["clusters"]["proj_research"][0].update(kube_host=HOSTILE_HOST)
    platform.set_scenario(cluster_scenario(data))
    identity = "~/keys/it's $X"
    result = zelk.run("k8s", "ssh", "--show", "-i", identity, "research-k8s", *HOSTILE_WORDS,
                      env=platform_env(platform))
    assert result.exception is None, result
    (line,) = shown_lines(result.out, "ssh ")
    assert read_back(line) == ["-i", identity, "ubuntu@" + HOSTILE_HOST, *HOSTILE_WORDS]


@kube.needs_kubectl
def test_use_context_hint_reads_back_word_for_word(zelk, platform):
    data = kube.account()
    name = "it's $(touch pwned) k8s"
    data["clusters"]["proj_research"][0]["name"] = name
    platform.set_scenario(kube.scenario(data))
    s = kube.Setup(zelk, platform)
    result = s.run("clust_r1", "--skip-validation", "--no-backup")
    assert result.exception is None, result
    (line,) = shown_lines(result.out, "  kubectl config use-context ")
    assert read_back(line) == ["quorvan:" + name]
    assert not list(zelk.root.glob("pwned*"))


HOSTILE_NAME = "x; touch pwned-name; true"


def hinted_words(out: str, before: str, after: str, cwd) -> list[list[str]]:
    """The words /bin/sh reads between `before` and `after` in each line
    that starts and ends with them."""
    return [read_back(line[len(before):-len(after)], cwd) for line in out.split("\n")
            if line.startswith(before) and line.endswith(after)]


@pytest.mark.parametrize("flags, hints", [
    pytest.param([], [("Use 'zelk instance info ", "' to check status."),
                      ("Use 'zelk ssh ", "' to connect once running.")], id="after create"),
    pytest.param(["--wait"], [("Use 'zelk ssh ", "' to connect.")], id="after the wait"),
])
def test_create_hints_read_back_the_bid_name(zelk, platform, flags, hints):
    named = create.created_bid(name=HOSTILE_NAME, status="Allocated")
    platform.set_scenario(create.scenario(created={"status": 201, "json": named}, polls=[demo_data.ok(named)]))
    create.write_key_files(zelk, {"id_ed25519.pub": create.ADA_FILE})
    result = zelk.run(*create.BASE, *create.H100, *flags, env=platform_env(platform))
    assert (result.status, result.exception) == (0, None), result
    for before, after in hints:
        assert hinted_words(result.out, before, after, zelk.root) == [[HOSTILE_NAME]], result.out
    assert not list(zelk.root.glob("pwned*"))
