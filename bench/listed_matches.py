"""What matching one long list against another costs: a cluster that lists
many FIDs, read against its project's instances or SSH keys. Gives, for each
shape, the bytes of all its answers, the peak resident memory of the process
that ran the module, the wall time and how the run ended.

    /usr/bin/python3 bench/listed_matches.py [--module-dir build/commands-release/python]
        [--shape NAME ...] [--address-space-gib 8]

Shapes:
  cluster-info   `k8s info` of a cluster by FID that lists 500,000 instance
                 FIDs, in a project of 50,000 instances, every tenth FID
                 one of them: the table shows the 50,000
  ssh-identity   `k8s ssh --show` of a cluster by FID that lists 200,000
                 SSH key FIDs, in a project of 20,000 keys, every tenth FID
                 one of them: the identity search looks for each key's
                 file in an empty ~/.ssh

HOME is an empty folder; the body figure is all the answers together.
"""

from __future__ import annotations

import json
import os
import tempfile

from bench_runs import shapes_main

import demo_data  # noqa: E402  (tests/e2e, put on the path by bench_runs)
from output_scenarios import answer  # noqa: E402  (likewise)

PROJECT = "proj_big"


def routes_of(cluster: dict, instances: list, keys: list) -> list:
    """The one project, the cluster by FID and in its project's listing,
    the project's instances and SSH keys."""
    return [
        {"method": "GET", "path": f"/v2/kubernetes/clusters/{cluster['fid']}", "responses": [answer(cluster)]},
        {"method": "GET", "path": "/v2/instances", "responses": [answer({"data": instances, "next_cursor": None})]},
        {"method": "GET", "path": "/v2/ssh-keys", "responses": [answer(keys)]},
        {"method": "GET", "path": "/v2/projects",
         "responses": [{"json": [{"fid": PROJECT, "name": "big", "created_at": "2025-01-01T00:00:00Z"}]}]},
        {"method": "GET", "path": "/v2/kubernetes/clusters", "responses": [answer([cluster])]},
    ]


def shape(name: str) -> tuple[list, list[str]]:
    now = demo_data.utc_now()
    cluster = demo_data.cluster(now, "clust_big", PROJECT, "big-k8s", "zone-a", "Available", [],
                                kube_host="10.9.0.1", days=1)
    if name == "cluster-info":
        cluster["instances"] = [f"inst_{n:07}" for n in range(500_000)]
        instances = [demo_data.instance(now, f"inst_{n:07}", f"node-{n}", PROJECT, "STATUS_RUNNING", hours=1)
                     for n in range(0, 500_000, 10)]
        return routes_of(cluster, instances, []), ["k8s", "info", "clust_big"]
    if name == "ssh-identity":
        cluster["ssh_keys"] = [f"sshkey_{n:07}" for n in range(200_000)]
        keys = [demo_data.ssh_key(f"sshkey_{n:07}", f"key-{n}", PROJECT, required=False)
                for n in range(0, 200_000, 10)]
        return routes_of(cluster, [], keys), ["k8s", "ssh", "clust_big", "--show"]
    raise SystemExit(f"no shape {name}")


SHAPES = ["cluster-info", "ssh-identity"]


if __name__ == "__main__":
    with tempfile.TemporaryDirectory() as empty_home:
        os.environ["HOME"] = empty_home
        shapes_main(SHAPES, shape, all_bodies=True)
