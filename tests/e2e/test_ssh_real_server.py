"""The ssh flows against a private OpenSSH server on 127.0.0.1 (sshd.py) with
the real /usr/bin/ssh behind a wrapper that only adds the port, a config
file with a private known-hosts file, and maps the login user: a login by
process replacement in a terminal, a command on one node, a command on
every node of a bid, the readiness probe, `k8s ssh -i` and the kubeconfig
fetch of `k8s update-kubeconfig`."""

from __future__ import annotations

import subprocess

import pytest

import demo_data
from cluster_scenarios import scenario as cluster_scenario, ssh_account
from kubeconfig_setup import REMOTE, Setup, account, entry, needs_kubectl
from kubeconfig_setup import scenario as kube_scenario
from platform_env import platform_env
from ssh_scenarios import LOOKUP, PROBE, READY, gpu_bid, node, scenario
from sshd import SSH_KEYGEN
from terminal import Terminal

HOST = "127.0.0.1"
TARGET = "ubuntu@" + HOST


def bid_at(platform, destinations: list[str]) -> None:
    """A bid whose instances (named n-1, n-2, ...) log in at `destinations`."""
    now = demo_data.utc_now()
    nodes = [node(now, f"inst_{i}", f"n-{i + 1}", destination=d) for i, d in enumerate(destinations)]
    platform.set_scenario(scenario([gpu_bid(now, instances=nodes)], [nodes]))


def test_login_replaces_the_process_in_a_terminal(zelk, platform, sshd):
    bid_at(platform, [HOST])
    sshd.install(zelk.bin)
    with Terminal(zelk, ["ssh", "gpu-run"], platform_env(platform)) as terminal:
        terminal.expect("SSH is ready!\r\nConnecting to ubuntu@127.0.0.1...\r\n")
        # The remote shell has the terminal: what it prints comes back, and its
        # exit status becomes the status of the process that was zelk.
        terminal.send("echo remote-$((6*7)) $HOME; exit 3\n")
        terminal.expect(f"remote-42 {sshd.home}")
        status, outcome = terminal.finish()
    assert (status, outcome) == (3, {}), terminal.output
    assert sshd.calls(zelk.bin) == [PROBE + [TARGET, "true"], [TARGET]]


def test_command_on_one_node_replaces_the_process(zelk, platform, sshd):
    bid_at(platform, [HOST, HOST])
    sshd.install(zelk.bin)
    result = zelk.run("ssh", "gpu-run", "--node", "1", "--", "echo", "one node", "&&", "exit", "5",
                      env=platform_env(platform))
    assert not result.returned and result.status == 5, result
    assert result.out == (LOOKUP + "Found 2 instance(s) for bid 'gpu-run'\n" + READY +
                          "[node-1] Running: echo one node && exit 5\none node\n")
    assert sshd.calls(zelk.bin) == [PROBE + [TARGET, "true"], [TARGET, "echo", "one node", "&&", "exit", "5"]]


@pytest.mark.parametrize("destinations,command,out,err,error", [
    pytest.param([HOST, HOST, HOST], ["echo out-$((1+1)); echo err >&2"],
                 "[node-0] out-2\n[node-1] out-2\n[node-2] out-2\n", "[node-0] err\n[node-1] err\n[node-2] err\n",
                 None, id="every node succeeds"),
    pytest.param([HOST, HOST], ["echo out; exit 3"], "[node-0] out\n[node-1] out\n", "",
                 "Command failed on 2 of 2 node(s)", id="the command fails on every node"),
    # Nothing listens on 127.0.0.2: that node's ssh cannot connect.
    pytest.param([HOST, "127.0.0.2", HOST], ["echo ok"], "[node-0] ok\n[node-2] ok\n",
                 "[node-1] ssh: connect to host 127.0.0.2 port {port}: Connection refused\n",
                 "Command failed on 1 of 3 node(s)", id="one node cannot be reached"),
])
def test_command_on_every_node(zelk, platform, sshd, destinations, command, out, err, error):
    bid_at(platform, destinations)
    sshd.install(zelk.bin)
    no_wait = ["--no-wait"] if "127.0.0.2" in destinations else []
    result = zelk.run("ssh", "gpu-run", *no_wait, "--", *command, env=platform_env(platform))
    if error is None:
        assert result.returned and result.status == 0, result
    else:
        assert result.exception == ("RuntimeError", error), result
    waits = "" if no_wait else READY * len(destinations)
    header = f"Running command on {len(destinations)} node(s) in parallel: {' '.join(command)}\n"
    found = f"Found {len(destinations)} instance(s) for bid 'gpu-run'\n"
    assert result.out == LOOKUP + found + waits + header + out
    assert result.err == err.format(port=sshd.port)
    runs = [argv for argv in sshd.calls(zelk.bin) if "BatchMode=yes" not in argv]
    assert sorted(runs) == sorted([["ubuntu@" + d, *command] for d in destinations])


def other_key(tmp_path):
    path = tmp_path / "not-authorized"
    subprocess.run([SSH_KEYGEN, "-q", "-t", "ed25519", "-N", "", "-f", str(path)], check=True, timeout=30)
    return path


def test_k8s_ssh_logs_in_with_the_given_identity(zelk, platform, sshd, tmp_path):
    data = ssh_account()
    data["clusters"]["proj_research"][0].update(kube_host=HOST)
    platform.set_scenario(cluster_scenario(data))
    # Only the identity zelk hands to ssh can log in.
    sshd.install(zelk.bin, with_key=False)
    result = zelk.run("k8s", "ssh", "-i", str(sshd.client_key), "clust_r1", "echo", "k8s-ok",
                      env=platform_env(platform))
    assert not result.returned and result.status == 0, result
    assert result.out == "Running command on cluster 'research-k8s': echo k8s-ok\nk8s-ok\n"

    wrong = other_key(tmp_path)
    result = zelk.run("k8s", "ssh", "-i", str(wrong), "clust_r1", "echo", "k8s-ok", env=platform_env(platform))
    assert not result.returned and result.status == 255, result
    assert "Permission denied" in result.err
    assert sshd.calls(zelk.bin) == [["-i", str(key), TARGET, "echo", "k8s-ok"] for key in (sshd.client_key, wrong)]


@needs_kubectl
def test_kubeconfig_fetch_reads_the_remote_file(zelk, platform, sshd):
    platform.set_scenario(kube_scenario(account(kube_host=HOST)))
    s = Setup(zelk, platform)
    # The cluster's key, found under ~/.ssh by its name, is the one the
    # server accepts; the wrapper offers none of its own.
    identity = zelk.home / ".ssh" / "laptop"
    identity.write_bytes(sshd.client_key.read_bytes())
    identity.chmod(0o600)
    sshd.install(zelk.bin, with_key=False)
    sshd.remote_file(".kube/config", REMOTE)

    result = s.run("clust_r1", "--skip-validation")
    assert result.exception is None and result.status == 0, result
    assert result.out.startswith("Fetching kubeconfig from cluster 'research-k8s' (127.0.0.1)...\n"
                                 f"Updated kubeconfig at {s.kube}\n"), result
    assert sshd.calls(zelk.bin) == [["-i", str(identity), "-o", "StrictHostKeyChecking=accept-new",
                                     "-o", "ConnectTimeout=10", TARGET, "cat", "~/.kube/config"]]
    view = s.view()
    assert entry(view, "clusters", "quorvan:research-k8s")["cluster"]["server"] == "https://127.0.0.1:6443"
    assert entry(view, "users", "quorvan:research-k8s")["user"] == \
        {"client-certificate-data": "Q0VSVA==", "client-key-data": "S0VZ"}
