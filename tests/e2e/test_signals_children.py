"""A termination signal that ends zelk while it waits for ssh or kubectl
children ends them too, with the same signal, so nothing it started keeps
running unseen. Standard output, a file here, gets what the command wrote
and no terminal codes."""

from __future__ import annotations

import os
import signal
from dataclasses import dataclass

import pytest

import child_recorder
import demo_data
import kubeconfig_setup as kube
import ssh_scenarios
from module_runs import REAL_KUBECTL, RESTORE
from platform_env import platform_env


@dataclass
class Stage:
    id: str
    args: list[str]
    hang_on: str           # the calls that hang hold this in their command line
    hung: int              # how many of them hang at once
    signal: signal.Signals
    real_kubectl: bool = False


STAGES = [
    Stage("command on every node", ["ssh", "gpu-run", "--no-wait", "--", "sleepy"], "sleepy", 3, signal.SIGTERM),
    Stage("readiness probe", ["ssh", "gpu-run", "--", "true"], "BatchMode=yes", 1, signal.SIGINT),
    Stage("kubeconfig fetch", ["k8s", "update-kubeconfig", "research-k8s"], "cat ~/.kube/config", 1,
          signal.SIGHUP),
    Stage("kubeconfig merge", ["k8s", "update-kubeconfig", "research-k8s"], "kubectl config view", 1,
          signal.SIGINT),
    Stage("kubeconfig validation", ["k8s", "update-kubeconfig", "research-k8s"], "kubectl version", 1,
          signal.SIGTERM, real_kubectl=True),
]


def prepare(zelk, platform, stage: Stage) -> dict:
    env = platform_env(platform, ZELK_TEST_HANG_ON=stage.hang_on)
    if stage.args[0] == "ssh":
        now = demo_data.utc_now()
        nodes = ssh_scenarios.three_nodes(now)
        platform.set_scenario(ssh_scenarios.scenario([ssh_scenarios.gpu_bid(now, instances=nodes)], [nodes]))
        ssh_scenarios.Ssh(zelk)
        child_recorder.wrap(zelk, "ssh")
        return env
    platform.set_scenario(kube.scenario(kube.account()))
    s = kube.Setup(zelk, platform)
    s.local(kube.LOCAL_OTHER)
    child_recorder.wrap(zelk, "ssh")
    child_recorder.wrap(zelk, "kubectl")
    return {**env, "STAND_IN_ROOT": str(s.root)}


@pytest.mark.parametrize("stage", STAGES, ids=[s.id for s in STAGES])
def test_a_signal_ends_the_children_zelk_waits_for(zelk, platform, tmp_path, stage):
    if stage.real_kubectl and not os.access(REAL_KUBECTL, os.X_OK):
        pytest.skip("kubectl is not installed")
    env = prepare(zelk, platform, stage)
    with zelk.start(*stage.args, env=env, stdout_file=tmp_path / "stdout") as run:
        hung = child_recorder.wait_for_hung(zelk, run, stage.hung)
        run.send_signal(stage.signal)
        result = run.finish()
    assert not result.returned and result.returncode == 128 + stage.signal, result
    assert {pid: child_recorder.ended_by(zelk, pid) for pid in hung} == {pid: stage.signal.name for pid in hung}
    # What the command printed is there; the terminal codes are not.
    assert result.stdout.startswith(b"Looking for bid" if stage.args[0] == "ssh" else b"Fetching"), result.stdout
    assert RESTORE not in result.stdout and b"\x1b[?25h" not in result.stdout, result.stdout
