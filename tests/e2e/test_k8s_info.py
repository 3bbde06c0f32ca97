"""`k8s info` against the stand-in platform: the project and the cluster
chosen, the project's keys and instances fetched together, the cluster block
with its instance table and join command, the --json document, the
failures."""

from __future__ import annotations

import json
from dataclasses import dataclass
from typing import Callable

import pytest

from cluster_scenarios import cluster_account, scenario
from platform_env import platform_env
from terminal import DOWN, ENTER, Terminal

G, Y, R, E = "\x1b[32m", "\x1b[33m", "\x1b[31m", "\x1b[0m"


def only_training(data: dict) -> None:
    data["projects"] = [p for p in data["projects"] if p["fid"] == "proj_training"]


def cluster_of(data: dict, fid: str) -> dict:
    return next(c for listed in data["clusters"].values() for c in listed if c["fid"] == fid)


def json_text(document) -> str:
    return json.dumps(document, indent=2, sort_keys=True, ensure_ascii=False) + "\n"


def train_block(data: dict) -> str:
    created = cluster_of(data, "clust_t1")["created_at"]
    return f"""\

Cluster: train-k8s
==================================================
FID:              clust_t1
Project:          proj_training
Status:           {Y}Pending{E}
Region:           us-central1-a
Kube Host:        10.2.0.1
Active Instances: 2/3
Created:          {created} (1h 5m ago)
SSH Keys:         ada-key, unknown, laptop

Instances:
╭───┬──────────────────┬────────────────┬────────────────────────────┬────────────╮
│ # │ Name             │ Status         │ SSH                        │ Private IP │
├───┼──────────────────┼────────────────┼────────────────────────────┼────────────┤
│ 0 │ llama-finetune-1 │ StatusRunning  │ ubuntu@inst_1.demo.example │ 10.0.0.2   │
│ 1 │ llama-finetune-2 │ StatusStarting │ ubuntu@inst_2.demo.example │ 10.0.0.2   │
╰───┴──────────────────┴────────────────┴────────────────────────────┴────────────╯

Join Command:
  kubeadm join 10.2.0.1:6443 --token abc

"""


def instance_json(i: dict) -> dict:
    status = {"STATUS_RUNNING": "StatusRunning", "STATUS_STARTING": "StatusStarting",
              "STATUS_STOPPED": "StatusStopped"}[i["status"]]
    return {**{k: i[k] for k in ["created_at", "fid", "name", "private_ip", "region", "ssh_destination"]},
            "status": status}


def train_json(data: dict) -> str:
    c = cluster_of(data, "clust_t1")
    return json_text({"cluster": {
        "active_instances": 2, "created_at": c["created_at"], "deleted_at": None, "fid": "clust_t1",
        "join_command": "kubeadm join 10.2.0.1:6443 --token abc", "kube_host": "10.2.0.1", "name": "train-k8s",
        "project": "proj_training", "region": "us-central1-a",
        "ssh_keys": [{"fid": "sshkey_1", "name": "ada-key"}, {"fid": "sshkey_gone", "name": "unknown"},
                     {"fid": "sshkey_2", "name": "laptop"}],
        "status": "Pending", "total_instances": 3},
        "instances": [instance_json(i) for i in data["instances"]["proj_training"]]})


def old_block(data: dict) -> str:
    return f"""\

Cluster: train-k8s-old
==================================================
FID:              clust_t0
Project:          proj_training
Status:           {R}Terminated{E}
Region:           us-central1-a
Kube Host:        -
Active Instances: 0/0
Created:          {cluster_of(data, "clust_t0")["created_at"]} (40d 0h ago)
SSH Keys:         
Deleted At:       2024-02-02T02:02:02Z

"""


def old_json(data: dict) -> str:
    c = cluster_of(data, "clust_t0")
    return json_text({"cluster": {
        "active_instances": 0, "created_at": c["created_at"], "deleted_at": "2024-02-02T02:02:02Z",
        "fid": "clust_t0", "join_command": "", "kube_host": None, "name": "train-k8s-old",
        "project": "proj_training", "region": "us-central1-a", "ssh_keys": [], "status": "Terminated",
        "total_instances": 0}, "instances": []})


def foreign_block(data: dict) -> str:
    """A cluster of another project than the chosen one, fetched by FID:
    its keys and instances are those of its own project."""
    return f"""\

Cluster: research-k8s
==================================================
FID:              clust_r1
Project:          proj_research
Status:           {G}Available{E}
Region:           eu-west1-b
Kube Host:        
Active Instances: 1/2
Created:          {cluster_of(data, "clust_r1")["created_at"]} (12d 3h ago)
SSH Keys:         research-key

Instances:
╭───┬─────────────────┬───────────────┬────────────────────────────┬────────────╮
│ # │ Name            │ Status        │ SSH                        │ Private IP │
├───┼─────────────────┼───────────────┼────────────────────────────┼────────────┤
│ 0 │ batch-infer-1   │ StatusRunning │ ubuntu@inst_3.demo.example │ 10.0.0.2   │
│ 1 │ research-node-1 │ StatusStopped │ ubuntu@inst_4.demo.example │ 10.0.0.2   │
╰───┴─────────────────┴───────────────┴────────────────────────────┴────────────╯

"""


def foreign_json(data: dict) -> str:
    c = cluster_of(data, "clust_r1")
    return json_text({"cluster": {
        "active_instances": 1, "created_at": c["created_at"], "deleted_at": None, "fid": "clust_r1",
        "join_command": None, "kube_host": "", "name": "research-k8s", "project": "proj_research",
        "region": "eu-west1-b", "ssh_keys": [{"fid": "sshkey_r", "name": "research-key"}], "status": "Available",
        "total_instances": 2},
        "instances": [instance_json(i) for i in data["instances"]["proj_research"]]})


@dataclass
class Case:
    id: str
    args: list[str]
    stdout: Callable[[dict], str]
    cluster_requests: list[str]
    lists_of: str = "proj_training"  # the project whose keys and instances are fetched


CASES = [
    Case("by name", ["train-k8s"], train_block, ["/v2/kubernetes/clusters?project=proj_training"]),
    Case("by name json", ["train-k8s", "--json"], train_json, ["/v2/kubernetes/clusters?project=proj_training"]),
    Case("ended, by fid", ["clust_t0"], old_block, ["/v2/kubernetes/clusters/clust_t0"]),
    Case("ended, by fid json", ["--json", "clust_t0"], old_json, ["/v2/kubernetes/clusters/clust_t0"]),
    Case("another project's cluster by fid", ["clust_r1"], foreign_block, ["/v2/kubernetes/clusters/clust_r1"],
         "proj_research"),
    Case("another project's cluster by fid json", ["clust_r1", "--json"], foreign_json,
         ["/v2/kubernetes/clusters/clust_r1"], "proj_research"),
]


@pytest.mark.parametrize("case", CASES, ids=[c.id for c in CASES])
def test_k8s_info(zelk, platform, case):
    data = cluster_account()
    only_training(data)
    platform.set_scenario(scenario(data))
    result = zelk.run("k8s", "info", *case.args, env=platform_env(platform))
    assert result.exception is None, result
    assert (result.status, result.err) == (0, "")
    assert result.out == case.stdout(data)
    targets = [r["target"] for r in platform.requests]
    assert targets[:1 + len(case.cluster_requests)] == ["/v2/projects", *case.cluster_requests]
    # Keys and instances of the project the cluster names.
    assert sorted(targets[1 + len(case.cluster_requests):]) == [f"/v2/instances?project={case.lists_of}",
                                                               f"/v2/ssh-keys?project={case.lists_of}"]


def fail_route(path: str, query: str | None = None):
    def change(s: dict) -> None:
        route = {"method": "GET", "path": path, "responses": [{"status": 500, "body": "boom"}]}
        if query is not None:
            route["query"] = query
        s["routes"] = [r for r in s["routes"] if r["path"] != path]
        s["routes"].insert(0, route)
    return change


FAILURES = [
    ("no projects", ["train-k8s"], lambda d: d.update(projects=[]), None,
     "No projects found for this account", ""),
    ("unknown name", ["clust"], None, None, "Cluster 'clust' not found", ""),
    ("no clusters", [], lambda d: d["clusters"].update(proj_training=[]), None, "No clusters found",
     "Fetching clusters...\n"),
    ("picker without a terminal", ["--json"], None, None, "Failed to get user selection", "Fetching clusters...\n"),
    ("shared name without a terminal", ["twin"],
     lambda d: [c.update(name="twin") for c in d["clusters"]["proj_training"]], None,
     "Failed to get user selection", "Found 2 clusters with name 'twin':\n"),
    ("keys fail", ["train-k8s"], None, fail_route("/v2/ssh-keys"), "500", ""),
    ("instances fail", ["train-k8s"], None, fail_route("/v2/instances"), "500", ""),
    ("clusters fail", [], None, fail_route("/v2/kubernetes/clusters"), "500", "Fetching clusters...\n"),
]


@pytest.mark.parametrize("args, change_data, change_scenario, error, stdout", [f[1:] for f in FAILURES],
                         ids=[f[0] for f in FAILURES])
def test_failures(zelk, platform, args, change_data, change_scenario, error, stdout):
    data = cluster_account()
    only_training(data)
    if change_data:
        change_data(data)
    s = scenario(data)
    if change_scenario:
        change_scenario(s)
    platform.set_scenario(s)
    result = zelk.run("k8s", "info", *args, env=platform_env(platform))
    assert result.exception is not None and result.exception[0] == "RuntimeError", result
    assert error in result.exception[1]
    assert result.out == stdout


def test_several_projects_need_a_terminal_even_with_a_cluster(zelk, platform):
    platform.set_scenario(scenario(cluster_account()))
    result = zelk.run("k8s", "info", "clust_t1", "--json", env=platform_env(platform))
    assert result.exception == ("RuntimeError", "Failed to get user selection"), result
    assert result.out == ""
    assert [r["target"] for r in platform.requests] == ["/v2/projects"]


def test_project_then_cluster_picker(zelk, platform):
    # Three projects: the project picker first; then the project's clusters,
    # terminated ones too, by status then newest first.
    platform.set_scenario(scenario(cluster_account()))
    with Terminal(zelk, ["k8s", "info", "--json"], platform_env(platform)) as term:
        at = term.expect("training (proj_training)")
        term.send(DOWN + ENTER)
        at = term.expect("train-k8s-old | us-central1-a | Terminated | 0 instances", at)
        term.send(DOWN + ENTER)
        term.expect('"total_instances": 0', at)
        status, outcome = term.finish()
    assert outcome == {"status": 0}, term.output
    output = term.output
    assert "Select project" in output and "Select cluster to view" in output
    assert output.index("> train-k8s | us-central1-a | Pending | 3 instances") < output.index(
        "  train-k8s-old | us-central1-a | Terminated | 0 instances")
    assert "Fetching clusters...\r\n" in output and '"name": "train-k8s-old"' in output


def test_a_cluster_by_fid_shows_its_own_projects_figures_whichever_project_is_picked(zelk, platform):
    # The project picker still comes first; training is picked, and the
    # research cluster named by FID is shown with research's keys and instances.
    data = cluster_account()
    platform.set_scenario(scenario(data))
    with Terminal(zelk, ["k8s", "info", "clust_r1", "--json"], platform_env(platform)) as term:
        term.expect("training (proj_training)")
        term.send(DOWN + ENTER)
        status, outcome = term.finish()
    assert outcome == {"status": 0}, term.output
    document = json.loads(term.output[term.output.index("{"):].replace("\r\n", "\n"))
    assert json_text(document) == foreign_json(data)
    targets = [r["target"] for r in platform.requests]
    assert targets[:2] == ["/v2/projects", "/v2/kubernetes/clusters/clust_r1"]
    assert sorted(targets[2:]) == ["/v2/instances?project=proj_research", "/v2/ssh-keys?project=proj_research"]
