"""`k8s list` against the stand-in platform: projects, then every project's
clusters, then the instances of the projects that own clusters."""

from __future__ import annotations

import json
import urllib.parse
from dataclasses import dataclass, field
from typing import Callable

import pytest

import demo_data
from platform_env import platform_env

G, Y, R, E = "\x1b[32m", "\x1b[33m", "\x1b[31m", "\x1b[0m"

TABLE = f"""\
Fetching clusters...
╭──────────────┬──────────┬───────────────┬───────────┬────────┬────────────╮
│ Name         │ Project  │ Region        │ Status    │ Active │ Age        │
├──────────────┼──────────┼───────────────┼───────────┼────────┼────────────┤
│ research-k8s │ research │ eu-west1-b    │ {G}Available{E} │ 1      │ 12d 3h ago │
│ train-k8s    │ training │ us-central1-a │ {Y}Pending{E}   │ 2      │ 1h 5m ago  │
╰──────────────┴──────────┴───────────────┴───────────┴────────┴────────────╯

Total: 2 cluster(s)
"""

ALL_TABLE = f"""\
Fetching clusters...
╭───────────────┬──────────┬───────────────┬────────────┬────────┬────────────╮
│ Name          │ Project  │ Region        │ Status     │ Active │ Age        │
├───────────────┼──────────┼───────────────┼────────────┼────────┼────────────┤
│ research-k8s  │ research │ eu-west1-b    │ {G}Available{E}  │ 1      │ 12d 3h ago │
│ train-k8s     │ training │ us-central1-a │ {Y}Pending{E}    │ 2      │ 1h 5m ago  │
│ train-k8s-old │ training │ us-central1-a │ {R}Terminated{E} │ 0      │ 40d 0h ago │
╰───────────────┴──────────┴───────────────┴────────────┴────────┴────────────╯

Total: 3 cluster(s)
"""

NO_ACTIVE = "Fetching clusters...\nNo active clusters found. Use --all to show all clusters.\n"


def no_projects(data):
    data["projects"], data["clusters"], data["instances"] = [], {}, {}


def only_terminated(data):
    data["clusters"]["proj_research"] = []
    data["clusters"]["proj_training"] = data["clusters"]["proj_training"][1:]


def counting(data):
    """One cluster listing seven FIDs: two running, one starting, two
    stopped, one paused, one nobody has; plus a running one listed twice."""
    now = demo_data.utc_now()
    statuses = {"i1": "STATUS_RUNNING", "i2": "STATUS_RUNNING", "i3": "STATUS_STARTING", "i4": "STATUS_STOPPED",
                "i5": "STATUS_STOPPED", "i6": "STATUS_PAUSED", "i7": "STATUS_ERROR", "i8": "STATUS_NEW"}
    data["clusters"] = {"proj_research": [demo_data.cluster(now, "clust_c", "proj_research", "count", "z",
                                                            "Available", ["i1", "i2", "i3", "i4", "i5", "i6",
                                                                          "i404", "i1"], days=1)],
                        "proj_training": [], "proj_sandbox": []}
    data["instances"] = {"proj_research": [demo_data.instance(now, f, f, "proj_research", s, days=1)
                                           for f, s in statuses.items()]}


def project_order(data):
    """Projects listed training then research, clusters equal in the order:
    training's come first; a cluster of an unlisted project reads unknown."""
    now = demo_data.utc_now()
    data["projects"] = [data["projects"][1], data["projects"][0]]
    twin = lambda fid, project: demo_data.cluster(now, fid, project, fid, "z", "Available", [], days=2)  # noqa: E731
    data["clusters"] = {"proj_training": [twin("b1", "proj_training"), twin("b2", "proj_gone")],
                        "proj_research": [twin("a1", "proj_research")]}
    data["instances"] = {"proj_training": [], "proj_research": []}


def counting_json(data) -> str:
    c = data["clusters"]["proj_research"][0]
    doc = {"clusters": [{"active_instances": 4, "created_at": c["created_at"], "fid": "clust_c", "kube_host": None,
                         "name": "count", "project_fid": "proj_research", "project_name": "research",
                         "region": "z", "ssh_keys": ["sshkey_1"], "status": "Available", "total_instances": 8}]}
    return "Fetching clusters...\n" + json.dumps(doc, indent=2, sort_keys=True) + "\n"


def all_json(data) -> str:
    """The demo's clusters with --all: Available, Pending, then Terminated."""
    active = {"clust_r1": 1, "clust_t1": 2, "clust_t0": 0}
    names = {"proj_research": "research", "proj_training": "training"}
    by_fid = {c["fid"]: c for listed in data["clusters"].values() for c in listed}
    doc = {"clusters": [{"active_instances": active[f], "created_at": by_fid[f]["created_at"], "fid": f,
                         "kube_host": by_fid[f]["kube_host"], "name": by_fid[f]["name"],
                         "project_fid": by_fid[f]["project"], "project_name": names[by_fid[f]["project"]],
                         "region": by_fid[f]["region"], "ssh_keys": by_fid[f]["ssh_keys"],
                         "status": by_fid[f]["status"], "total_instances": len(by_fid[f]["instances"])}
                        for f in ("clust_r1", "clust_t1", "clust_t0")]}
    return "Fetching clusters...\n" + json.dumps(doc, indent=2, sort_keys=True) + "\n"


def order_json(data) -> str:
    names = [(c["fid"], c["project"]) for p in ("proj_training", "proj_research")
             for c in demo_data.served(data["clusters"][p])]
    return [(f, {"proj_training": "training", "proj_research": "research"}.get(p, "unknown")) for f, p in names]


@dataclass
class Case:
    id: str
    args: list[str]
    stdout: str | Callable[[dict], str] | None
    prepare: Callable[[dict], None] | None = None
    instance_listings: list[str] = field(default_factory=lambda: ["proj_research", "proj_training"])


CASES = [
    Case("table", [], TABLE),
    Case("all", ["--all"], ALL_TABLE),
    Case("no projects", [], NO_ACTIVE, prepare=no_projects, instance_listings=[]),
    Case("no projects all", ["--all"], "Fetching clusters...\nNo clusters found.\n", prepare=no_projects,
         instance_listings=[]),
    Case("no projects json", ["--json"], 'Fetching clusters...\n{\n  "clusters": []\n}\n', prepare=no_projects,
         instance_listings=[]),
    Case("only terminated", [], NO_ACTIVE, prepare=only_terminated, instance_listings=["proj_training"]),
    Case("json all", ["--all", "--json"], all_json),
    Case("active counts", ["--json"], counting_json, prepare=counting, instance_listings=["proj_research"]),
    Case("project order", ["--json"], None, prepare=project_order),
]


@pytest.mark.parametrize("case", CASES, ids=[c.id for c in CASES])
def test_k8s_list(zelk, platform, case):
    data = demo_data.account()
    if case.prepare:
        case.prepare(data)
    platform.set_scenario(demo_data.scenario_from(data))
    result = zelk.run("k8s", "list", *case.args, env=platform_env(platform))
    assert result.exception is None, result
    assert result.status == 0
    assert result.err == ""
    if case.stdout is None:
        document = json.loads(result.out.removeprefix("Fetching clusters...\n"))
        assert [(c["fid"], c["project_name"]) for c in document["clusters"]] == order_json(data)
    else:
        assert result.out == (case.stdout(data) if callable(case.stdout) else case.stdout)

    targets = [urllib.parse.urlsplit(r["target"]) for r in platform.requests]
    assert targets[0].path == "/v2/projects"
    clusters = [t.query for t in targets if t.path == "/v2/kubernetes/clusters"]
    assert sorted(clusters) == sorted(f"project={p['fid']}" for p in data["projects"])
    listings = [t.query for t in targets if t.path == "/v2/instances"]
    assert sorted(listings) == [f"project={p}" for p in case.instance_listings]
    # Every cluster fetch was asked before the first instance listing.
    kinds = [t.path for t in targets[1:]]
    assert kinds == sorted(kinds, key=lambda p: p != "/v2/kubernetes/clusters")


@pytest.mark.parametrize("failing", ["projects", "clusters", "instances"])
def test_any_failing_fetch_fails_the_command(zelk, platform, failing):
    scenario = demo_data.scenario()
    route = {"projects": {"path": "/v2/projects"},
             "clusters": {"path": "/v2/kubernetes/clusters", "query": "project=proj_sandbox"},
             "instances": {"path": "/v2/instances", "query": "project=proj_training"}}[failing]
    scenario["routes"].insert(0, {"method": "GET", **route,
                                  "responses": [{"status": 500, "body": "broken " + failing}]})
    platform.set_scenario(scenario)
    result = zelk.run("k8s", "list", env=platform_env(platform))
    assert result.exception is not None and "broken " + failing in result.exception[1]
    assert result.out == "Fetching clusters...\n"
