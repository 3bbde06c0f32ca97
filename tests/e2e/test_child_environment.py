"""No program that zelk starts is handed zelk's own settings: neither the
API key nor the platform address (which may carry a user name and a
password) reaches ssh or kubectl, whether started as a child (the readiness
probes, a command on every node, the kubeconfig fetch, merge and
validation) or as the program zelk becomes (a login). Every other variable
is handed on."""

from __future__ import annotations

import pytest

import child_recorder
import demo_data
import kubeconfig_setup as kube
import ssh_scenarios
from platform_env import platform_env


def secret_env(platform, **extra) -> dict:
    # An address with a user name and a password, as a proxying setup has
    # it; the stand-in platform ignores them.
    url = platform.url.replace("http://", "http://someone:url-secret@")
    return platform_env(url, ZELK_TEST_MARK="kept", **extra)


def assert_only_the_mark_came_through(calls: list[dict], expected: list[tuple[str, str]]) -> None:
    """Each call saw the mark and none of zelk's own variables; the calls are
    the expected (program, first argument) pairs."""
    assert sorted((c["program"], c["argv"][0]) for c in calls) == sorted(expected), calls
    assert all(c["own"] == [] and c["mark"] == "kept" for c in calls), calls


@pytest.mark.parametrize("args, runs", [
    pytest.param([], [("ssh", "ubuntu@gpu-run-1.example")], id="login becomes ssh"),
    pytest.param(["--", "hostname"],
                 [("ssh", "ubuntu@gpu-run-1.example"), ("ssh", "ubuntu@gpu-run-2.example"),
                  ("ssh", "ubuntu@gpu-run-10.example")], id="command on every node"),
])
def test_ssh_children_and_the_replacing_ssh(zelk, platform, args, runs):
    now = demo_data.utc_now()
    nodes = ssh_scenarios.three_nodes(now)
    platform.set_scenario(ssh_scenarios.scenario([ssh_scenarios.gpu_bid(now, instances=nodes)], [nodes]))
    ssh_scenarios.Ssh(zelk, {"nodes": {f"ubuntu@{n['ssh_destination']}": {"out": "up\n"} for n in nodes}})
    child_recorder.wrap(zelk, "ssh")
    result = zelk.run("ssh", "gpu-run", *args, env=secret_env(platform))
    assert (result.status, result.exception) == (0, None), result
    probes = [("ssh", "-o")] * (1 if not args else 3)
    assert_only_the_mark_came_through(child_recorder.calls(zelk), probes + runs)


@kube.needs_kubectl
def test_kubeconfig_fetch_merge_and_validation(zelk, platform):
    platform.set_scenario(kube.scenario(kube.account()))
    s = kube.Setup(zelk, platform)
    child_recorder.wrap(zelk, "ssh")
    child_recorder.wrap(zelk, "kubectl")
    result = zelk.run("k8s", "update-kubeconfig", "research-k8s",
                      env=secret_env(platform, STAND_IN_ROOT=str(s.root)))
    assert (result.status, result.exception) == (0, None), result
    assert_only_the_mark_came_through(child_recorder.calls(zelk),
                                      [("ssh", "-i"), ("kubectl", "config"), ("kubectl", "version")])
