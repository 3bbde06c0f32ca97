"""Answers given as raw bodies, and the platforms of the shapes whose
output costs: a long name in a table or document, one long text that many
records show. The output memory tests (`test_output_memory.py`) serve them
with texts that fit their capped runs, the bench (`bench/shown_memory.py`)
with larger ones. Each gives its routes; the first route serves the body
that carries the long text, which the bench measures."""

from __future__ import annotations

import json

import demo_data

MIB = 1 << 20
# The header of an answer given as a raw `body`, which the platform serves as JSON.
JSON_TYPE = [["content-type", "application/json"]]
PROJECT = "proj_training"


def compact(value) -> str:
    # DEL and non-ASCII stay raw in the body, one byte each, as a platform may send them.
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def answer(value) -> dict:
    return {"status": 200, "headers": JSON_TYPE, "body": compact(value)}


def projects_route() -> dict:
    return {"method": "GET", "path": "/v2/projects",
            "responses": [demo_data.ok([{"fid": PROJECT, "name": "training", "created_at": "2025-01-01T00:00:00Z"}])]}


def open_bid(now, index: int, name: str) -> dict:
    return demo_data.bid(now, f"bid_{index}", name, PROJECT, "Open", "it_h100x8", "us-central1-a", [], 1,
                         minutes=index)


def no_types_or_teammates() -> list:
    return [{"method": "GET", "path": "/v2/instance-types", "responses": [{"json": []}]},
            {"method": "GET", "path": "/v2/me/teammates", "responses": [{"json": []}]}]


def bid_listing(bids: list) -> list:
    """The bids on one page, with no instance types and no teammates."""
    return [{"method": "GET", "path": "/v2/spot/bids", "responses": [answer({"data": bids, "next_cursor": None})]},
            *no_types_or_teammates()]


def one_project_clusters(now, big_name: str) -> list:
    """One project with five clusters and clust_big named `big_name`: the
    cluster by FID, then the project, its clusters listed (clust_big first),
    three running instances and no keys."""
    listed = [demo_data.cluster(now, f"clust_{n}", PROJECT, f"k8s-{n}", "zone-a", "Available", ["inst_1"], hours=n)
              for n in range(5)]
    big = demo_data.cluster(now, "clust_big", PROJECT, big_name, "zone-a", "Available",
                            ["inst_1", "inst_2", "inst_3"], hours=9)
    instances = [demo_data.instance(now, f"inst_{n}", f"node-{n}", PROJECT, "STATUS_RUNNING", hours=1)
                 for n in (1, 2, 3)]
    return [
        {"method": "GET", "path": "/v2/kubernetes/clusters/clust_big", "responses": [answer(big)]},
        projects_route(),
        {"method": "GET", "path": "/v2/kubernetes/clusters", "responses": [answer([big] + listed[::-1])]},
        {"method": "GET", "path": "/v2/instances", "responses": [demo_data.listing(instances)]},
        {"method": "GET", "path": "/v2/ssh-keys", "responses": [demo_data.ok([])]},
    ]


def shared_name_bids(now, count: int, name_size: int, creator: bool) -> list:
    """`count` open bids of one instance type made by one teammate, the type
    or (with `creator`) the teammate named `name_size` bytes of one letter:
    every row shows the one name."""
    name = "n" * name_size
    types = [demo_data.instance_type("it_big", "h100" if creator else name, 8, "H100", 80, 1024)]
    teammates = [{"id": "1", "fid": "user_big", "user_name": name if creator else "ada", "email": None,
                  "organization_role": None, "project_ids": [], "deactivated_at": None}]
    bids = [demo_data.bid(now, f"bid_{n}", f"bid-{n}", PROJECT, "Open", "it_big", "us-central1-a", [], 1,
                          creator="user_big", minutes=n) for n in range(count)]
    type_route = {"method": "GET", "path": "/v2/instance-types", "responses": [answer(types)]}
    teammate_route = {"method": "GET", "path": "/v2/me/teammates", "responses": [answer(teammates)]}
    bid_route = {"method": "GET", "path": "/v2/spot/bids", "responses": [answer({"data": bids, "next_cursor": None})]}
    return ([teammate_route, type_route] if creator else [type_route, teammate_route]) + [bid_route]


def shared_type_availability(count: int, name_size: int) -> list:
    """`count` availability records, each in its own region, of one
    instance type named `name_size` bytes of one letter."""
    types = [demo_data.instance_type("it_big", "n" * name_size, 8, "H100", 80, 1024)]
    records = [demo_data.auction(f"auc_{n}", "it_big", f"region-{n}", n, "$16.00", "$14.50") for n in range(count)]
    return [{"method": "GET", "path": "/v2/instance-types", "responses": [answer(types)]},
            {"method": "GET", "path": "/v2/spot/availability", "responses": [answer(records)]}]


def listed_key_cluster(now, listed: int, name_size: int) -> list:
    """clust_big, with no instances, listing one SSH key `listed` times, the
    key named `name_size` bytes of one letter: its block and its object
    show the one name for each listing."""
    cluster = demo_data.cluster(now, "clust_big", PROJECT, "big-k8s", "zone-a", "Available", [],
                                kube_host="10.9.0.1", hours=9)
    cluster["ssh_keys"] = ["sshkey_big"] * listed
    key = demo_data.ssh_key("sshkey_big", "n" * name_size, PROJECT)
    key["public_key"] = "ssh-ed25519 AAAAsshkey_big"
    return [
        {"method": "GET", "path": "/v2/ssh-keys", "responses": [answer([key])]},
        {"method": "GET", "path": "/v2/kubernetes/clusters/clust_big", "responses": [answer(cluster)]},
        projects_route(),
        {"method": "GET", "path": "/v2/kubernetes/clusters", "responses": [answer([cluster])]},
        {"method": "GET", "path": "/v2/instances", "responses": [demo_data.listing([])]},
    ]
