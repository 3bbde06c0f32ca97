"""Clusters on the stand-in platform, for the tests of the `k8s` commands:
the demo account with SSH keys per project and richer clusters, and its
scenario with each cluster served by FID and the keys by project.

    data = cluster_account()                    # or ssh_account(), for `k8s ssh`
    data["clusters"]["proj_research"][0].update(kube_host="10.1.0.1")
    platform.set_scenario(scenario(data))
"""

from __future__ import annotations

import demo_data


def ssh_key(fid: str, name: str, project: str) -> dict:
    """An SSH key of `project` that is not required."""
    return demo_data.ssh_key(fid, name, project, required=False, created_at="2024-01-01T00:00:00Z")


def cluster_account() -> dict:
    """The demo account with SSH keys per project and a richer train-k8s:
    a host, a join command, keys of which one the project lacks, and
    instances listed out of order plus one the project does not have."""
    data = demo_data.account()
    data["keys"] = {"proj_training": [ssh_key("sshkey_2", "laptop", "proj_training"),
                                      ssh_key("sshkey_1", "ada-key", "proj_training")],
                    "proj_research": [ssh_key("sshkey_r", "research-key", "proj_research")],
                    "proj_sandbox": []}
    train = data["clusters"]["proj_training"][0]
    train.update(kube_host="10.2.0.1", ssh_keys=["sshkey_1", "sshkey_gone", "sshkey_2"],
                 instances=["inst_2", "inst_x", "inst_1"], join_command="kubeadm join 10.2.0.1:6443 --token abc")
    old = data["clusters"]["proj_training"][1]
    old.update(ssh_keys=[], join_command="", deleted_at="2024-02-02T02:02:02Z")
    research = data["clusters"]["proj_research"][0]
    research.update(kube_host="", ssh_keys=["sshkey_r"])
    return data


def scenario(data: dict) -> dict:
    """The demo routes, each cluster by FID, and the SSH keys by project."""
    s = demo_data.scenario_from(data)
    s["routes"] += demo_data.cluster_and_key_routes(data)
    return s


def ssh_account() -> dict:
    """research-k8s lists two keys of its project (first, second) and one
    nobody has; a second project's cluster shares its name after a change."""
    data = cluster_account()
    research = data["clusters"]["proj_research"][0]
    research.update(kube_host="10.1.0.1", ssh_keys=["sshkey_b", "sshkey_none", "sshkey_a"])
    data["keys"]["proj_research"] = [ssh_key("sshkey_a", "first", "proj_research"),
                                     ssh_key("sshkey_x", "unrelated", "proj_research"),
                                     ssh_key("sshkey_b", "second", "proj_research")]
    return data
