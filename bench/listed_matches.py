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

Texts chosen to share one hash value, against random ones: each of these
shapes is `crafted-NAME` or `random-NAME`, with K (50,000 unless told,
`crafted-NAME@K`) FIDs or keys of 24 bytes, printable, that share one value
under libstdc++'s std::hash (made by bench/std_hash_collisions.cpp, built
here with the system's compiler) or are random of the same alphabet:
  k8s-info       `k8s info` of a cluster listing K instance FIDs, in a
                 project of K/10 instances, every tenth FID one of them
  instance-info  `instance info` of a bid of K instance FIDs, in a project
                 of K/10 instances, every tenth FID one of them
  ssh-show       `k8s ssh --show` of a cluster listing K SSH key FIDs, in
                 a project of K/10 keys, every tenth FID one of them
  list-types     `instance list` of K bids, each of its own instance type
                 among K types with those FIDs
  list-teammates `instance list` of K bids, each made by its own teammate
                 among K teammates with those FIDs
  kubeconfig     `k8s update-kubeconfig` of a cluster whose fetched
                 kubeconfig (from a stand-in `ssh`) holds one mapping of K
                 keys (45,000 unless told: the node limit is 100,000), its
                 last key the first again, so the duplicate-key check
                 refuses it once it has read them all

HOME is an empty folder; the body figure is all the platform's answers
together (for `kubeconfig`, not the fetched file).
"""

from __future__ import annotations

import json
import os
import random
import subprocess
import tempfile

from bench_runs import HERE, ROOT, shapes_main

import demo_data  # noqa: E402  (tests/e2e, put on the path by bench_runs)
from output_scenarios import answer  # noqa: E402  (likewise)

PROJECT = "proj_big"
TEXT_LENGTH = 24
# The bytes of the crafted texts: printable, nothing JSON or YAML escape.
ALPHABET = [chr(c) for c in range(0x21, 0x7f) if chr(c) not in '"\\']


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


def crafted_texts(prefix: str, count: int) -> list[str]:
    """`count` texts of TEXT_LENGTH bytes starting with `prefix` that share
    one std::hash value, from bench/std_hash_collisions.cpp."""
    with tempfile.TemporaryDirectory() as workdir:
        program = os.path.join(workdir, "std_hash_collisions")
        subprocess.run(["c++", "-std=c++20", "-O2", "-I", os.path.join(ROOT, "tests", "unit"),
                        os.path.join(HERE, "std_hash_collisions.cpp"), "-o", program], check=True)
        out = subprocess.run([program, prefix, str(TEXT_LENGTH), str(count)], check=True,
                             capture_output=True, text=True).stdout
    return out.splitlines()


def listed_texts(kind: str, prefix: str, count: int) -> list[str]:
    """`count` different texts of TEXT_LENGTH bytes starting with `prefix`:
    crafted to share one hash value, or random of the same alphabet."""
    if kind == "crafted":
        return crafted_texts(prefix, count)
    rng = random.Random(1)
    texts: set[str] = set()
    while len(texts) < count:
        texts.add(prefix + "".join(rng.choices(ALPHABET, k=TEXT_LENGTH - len(prefix))))
    return sorted(texts)


def fetched_kubeconfig(keys: list[str]) -> str:
    """A kubeconfig whose `preferences` hold `keys`, then the first again."""
    entries = "".join(f"  {json.dumps(key)}: 1\n" for key in keys + keys[:1])
    return ("apiVersion: v1\nkind: Config\nclusters: []\ncontexts: []\nusers: []\n"
            "current-context: ''\npreferences:\n" + entries)


def kubeconfig_fetch(now, text: str) -> tuple[list, list[str]]:
    """`k8s update-kubeconfig` of a cluster with a host, its kubeconfig
    fetched by a stand-in `ssh` on PATH that prints `text`, its key's file
    in ~/.ssh."""
    home = os.environ["HOME"]
    for folder in ("bin", ".ssh"):
        os.makedirs(os.path.join(home, folder), exist_ok=True)
    remote = os.path.join(home, "remote.yaml")
    with open(remote, "w") as f:
        f.write(text)
    ssh = os.path.join(home, "bin", "ssh")
    with open(ssh, "w") as f:
        f.write(f"#!/bin/sh\nexec cat '{remote}'\n")
    os.chmod(ssh, 0o755)
    with open(os.path.join(home, ".ssh", "kubeconfig-key"), "w") as f:
        f.write("private key\n")
    if not os.environ["PATH"].startswith(os.path.dirname(ssh)):
        os.environ["PATH"] = os.path.dirname(ssh) + os.pathsep + os.environ["PATH"]
    cluster = demo_data.cluster(now, "clust_big", PROJECT, "big-k8s", "zone-a", "Available", [],
                                kube_host="10.9.0.1", days=1)
    cluster["ssh_keys"] = ["sshkey_0"]
    routes = routes_of(cluster, [], [demo_data.ssh_key("sshkey_0", "kubeconfig-key", PROJECT, required=False)])
    return routes, ["k8s", "update-kubeconfig", "clust_big"]


def listed_shape(now, name: str) -> tuple[list, list[str]]:
    """A shape of crafted or random texts (see the docstring)."""
    kind, _, rest = name.partition("-")
    what, _, size = rest.partition("@")
    count = int(size) if size else 45_000 if what == "kubeconfig" else 50_000
    cluster = demo_data.cluster(now, "clust_big", PROJECT, "big-k8s", "zone-a", "Available", [],
                                kube_host="10.9.0.1", days=1)
    if what in ("k8s-info", "instance-info"):
        fids = listed_texts(kind, "inst_", count)
        instances = [demo_data.instance(now, fid, f"node-{n}", PROJECT, "STATUS_RUNNING", hours=1)
                     for n, fid in enumerate(fids[::10])]
        if what == "k8s-info":
            cluster["instances"] = fids
            return routes_of(cluster, instances, []), ["k8s", "info", "clust_big"]
        bid = demo_data.bid(now, "bid_big", "big-bid", PROJECT, "Open", "it_h100x8", "zone-a", fids, count,
                            minutes=1)
        bids = {"method": "GET", "path": "/v2/spot/bids", "responses": [answer({"data": [bid], "next_cursor": None})]}
        return [bids] + routes_of(cluster, instances, []), ["instance", "info", "big-bid"]
    if what == "ssh-show":
        cluster["ssh_keys"] = listed_texts(kind, "sshkey_", count)
        keys = [demo_data.ssh_key(fid, f"key-{n}", PROJECT, required=False)
                for n, fid in enumerate(cluster["ssh_keys"][::10])]
        return routes_of(cluster, [], keys), ["k8s", "ssh", "clust_big", "--show"]
    if what in ("list-types", "list-teammates"):
        fids = listed_texts(kind, "it_" if what == "list-types" else "user_", count)
        if what == "list-types":
            types = [demo_data.instance_type(fid, f"type-{n}", 8, "H100", 80, 1024) for n, fid in enumerate(fids)]
            teammates = []
            bids = [demo_data.bid(now, f"bid_{n}", f"bid-{n}", PROJECT, "Open", fid, "zone-a", [], 1, minutes=n)
                    for n, fid in enumerate(fids)]
        else:
            types = []
            teammates = [{"id": str(n), "fid": fid, "user_name": f"user-{n}", "email": None,
                          "organization_role": None, "project_ids": [], "deactivated_at": None}
                         for n, fid in enumerate(fids)]
            bids = [demo_data.bid(now, f"bid_{n}", f"bid-{n}", PROJECT, "Open", "it_h100x8", "zone-a", [], 1,
                                  creator=fid, minutes=n) for n, fid in enumerate(fids)]
        return [{"method": "GET", "path": "/v2/spot/bids", "responses": [answer({"data": bids, "next_cursor": None})]},
                {"method": "GET", "path": "/v2/instance-types", "responses": [answer(types)]},
                {"method": "GET", "path": "/v2/me/teammates", "responses": [answer(teammates)]}], ["instance", "list"]
    if what == "kubeconfig":
        # The duplicate-key check hashes a key as "0:s" and its text.
        keys = [text[3:] for text in listed_texts(kind, "0:skey_", count)]
        return kubeconfig_fetch(now, fetched_kubeconfig(keys))
    raise SystemExit(f"no shape {name}")


def shape(name: str) -> tuple[list, list[str]]:
    now = demo_data.utc_now()
    if name.startswith(("crafted-", "random-")):
        return listed_shape(now, name)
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


LISTED = ["k8s-info", "instance-info", "ssh-show", "list-types", "list-teammates", "kubeconfig"]
SHAPES = ["cluster-info", "ssh-identity"] + [f"{kind}-{what}" for what in LISTED for kind in ("random", "crafted")]


if __name__ == "__main__":
    with tempfile.TemporaryDirectory() as empty_home:
        os.environ["HOME"] = empty_home
        shapes_main(SHAPES, shape, all_bodies=True)
