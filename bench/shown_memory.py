"""What showing the data costs in memory: a command whose answers are small
or ordinary, under every limit, but whose table or --json document is wide
(one long name among many rows) or whose escapes make the text several
times longer (names of DEL characters, each shown as "\\x7f" in a table and
"\\u007f" in a document). Gives, for each shape, the body size, the peak
resident memory of the process that ran the module, the wall time and how
the run ended.

    /usr/bin/python3 bench/shown_memory.py [--module-dir build/commands-release/python]
        [--shape NAME ...] [--address-space-gib 8]

Shapes:
  long-name-rows      `instance list` of 1,500 bids, one of them named 1 MiB
                      of one letter: every row of the table is as wide as
                      that name
  del-name-30         `instance list` of one bid named 30 MiB of DEL
  del-name-json-200   `instance list --json` of one bid named 200 MiB of DEL
  del-name-250        `instance list` of one bid named 250 MiB of DEL: the
                      longest name under the limits, shown four times as long
  del-name-json-250   `instance list --json` of the same bid, written six
                      times as long
  cluster-name-60     `k8s list` of one cluster named 60 MiB of one letter
                      among five others
  cluster-info-del-30 `k8s info` of a cluster by FID, named 30 MiB of DEL,
                      with three instances in its table
  named-pages-4       `instance list` of 63 pages of 4 MiB, each one bid
                      named 4 MiB of one letter (just under the listing's
                      256 MiB of bodies)
  type-name-bids-N    `instance list` of N open bids (40 or 200) of one
                      instance type named 64 MiB of one letter: every row
                      shows the one name (`-json-N`: `--json`, which shows
                      the type's FID)
  creator-name-bids-N the same with a teammate named 64 MiB who made every
                      bid (`-json-N`: `--json`, each bid's object with the
                      name)
  list-types-N        `instance list-types` of N availability records (40
                      or 200, each its own region) of one type named
                      64 MiB (`list-types-json-N`: `--json`)

The run's address space is capped (8 GiB unless told), so a build that
shows the data without a bound ends when it runs out instead of taking
the machine's memory.
"""

from __future__ import annotations

import json

from bench_runs import JSON_TYPE, MIB, shapes_main

import demo_data  # noqa: E402  (tests/e2e, put on the path by bench_runs)

DEL = "\x7f"


def compact(value) -> str:
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def open_bid(now, index: int, name: str) -> dict:
    return demo_data.bid(now, f"bid_{index}", name, "proj_training", "Open", "it_h100x8", "us-central1-a", [], 1,
                         minutes=index)


def bid_listing(bids: list, args: list[str]) -> tuple[list, list[str]]:
    routes = [
        {"method": "GET", "path": "/v2/spot/bids",
         "responses": [{"status": 200, "headers": JSON_TYPE, "body": compact({"data": bids, "next_cursor": None})}]},
        {"method": "GET", "path": "/v2/instance-types", "responses": [{"json": []}]},
        {"method": "GET", "path": "/v2/me/teammates", "responses": [{"json": []}]},
    ]
    return routes, args


def named_pages(now) -> list:
    pages = {}
    for index in range(63):
        key = "" if index == 0 else json.dumps(f"page-{index}")
        cursor = f"page-{index + 1}" if index < 62 else None
        named = open_bid(now, index, "n" * (4 * MIB))
        pages[key] = {"status": 200, "headers": JSON_TYPE, "body": compact({"data": [named], "next_cursor": cursor})}
    return [{"method": "GET", "path": "/v2/spot/bids", "pages": pages},
            {"method": "GET", "path": "/v2/instance-types", "responses": [{"json": []}]},
            {"method": "GET", "path": "/v2/me/teammates", "responses": [{"json": []}]}]


def clusters(now, big_name: str) -> list:
    project = "proj_training"
    listed = [demo_data.cluster(now, f"clust_{n}", project, f"k8s-{n}", "zone-a", "Available", ["inst_1"], hours=n)
              for n in range(5)]
    listed.append(demo_data.cluster(now, "clust_big", project, big_name, "zone-a", "Available",
                                    ["inst_1", "inst_2", "inst_3"], hours=9))
    return listed


def cluster_routes(now, big_name: str) -> list:
    """The one project's clusters (the long-named one first), its instances
    and keys, and the long-named cluster by FID."""
    project = "proj_training"
    listed = clusters(now, big_name)
    instances = [demo_data.instance(now, f"inst_{n}", f"node-{n}", project, "STATUS_RUNNING", hours=1)
                 for n in (1, 2, 3)]
    return [
        {"method": "GET", "path": "/v2/kubernetes/clusters/clust_big",
         "responses": [{"status": 200, "headers": JSON_TYPE, "body": compact(listed[-1])}]},
        {"method": "GET", "path": "/v2/projects",
         "responses": [{"json": [{"fid": project, "name": "training", "created_at": "2025-01-01T00:00:00Z"}]}]},
        {"method": "GET", "path": "/v2/kubernetes/clusters",
         "responses": [{"status": 200, "headers": JSON_TYPE, "body": compact(list(reversed(listed)))}]},
        {"method": "GET", "path": "/v2/instances", "responses": [demo_data.listing(instances)]},
        {"method": "GET", "path": "/v2/ssh-keys", "responses": [{"json": []}]},
    ]


def shared_name_bids(now, count: int, creator: bool, args: list[str]) -> tuple[list, list[str]]:
    """`count` open bids of one type made by one teammate, the type or the
    teammate named 64 MiB; the first route serves that name."""
    big = "n" * (64 * MIB)
    types = [demo_data.instance_type("it_big", "h100" if creator else big, 8, "H100", 80, 1024)]
    teammates = [{"id": "1", "fid": "user_big", "user_name": big if creator else "ada", "email": None,
                  "organization_role": None, "project_ids": [], "deactivated_at": None}]
    bids = [demo_data.bid(now, f"bid_{n}", f"bid-{n}", "proj_training", "Open", "it_big", "us-central1-a", [], 1,
                          creator="user_big", minutes=n) for n in range(count)]
    type_route = {"method": "GET", "path": "/v2/instance-types",
                  "responses": [{"status": 200, "headers": JSON_TYPE, "body": compact(types)}]}
    teammate_route = {"method": "GET", "path": "/v2/me/teammates",
                      "responses": [{"status": 200, "headers": JSON_TYPE, "body": compact(teammates)}]}
    bid_route = {"method": "GET", "path": "/v2/spot/bids",
                 "responses": [{"status": 200, "headers": JSON_TYPE,
                                "body": compact({"data": bids, "next_cursor": None})}]}
    routes = [teammate_route, type_route] if creator else [type_route, teammate_route]
    return routes + [bid_route], args


def shared_type_availability(count: int, args: list[str]) -> tuple[list, list[str]]:
    """`count` availability records, each in its own region, of one type
    named 64 MiB; the first route serves the type."""
    types = [demo_data.instance_type("it_big", "n" * (64 * MIB), 8, "H100", 80, 1024)]
    records = [demo_data.auction(f"auc_{n}", "it_big", f"region-{n}", n, "$16.00", "$14.50") for n in range(count)]
    return [{"method": "GET", "path": "/v2/instance-types",
             "responses": [{"status": 200, "headers": JSON_TYPE, "body": compact(types)}]},
            {"method": "GET", "path": "/v2/spot/availability", "responses": [{"json": records}]}], args


def shape(name: str) -> tuple[list, list[str]]:
    """The routes (the first one carries the body measured) and the command."""
    now = demo_data.utc_now()
    if name == "long-name-rows":
        bids = [open_bid(now, n, f"bid-{n}") for n in range(1499)] + [open_bid(now, 1499, "n" * MIB)]
        return bid_listing(bids, ["instance", "list"])
    if name == "del-name-30":
        return bid_listing([open_bid(now, 0, DEL * (30 * MIB))], ["instance", "list"])
    if name.startswith("del-name-json-"):
        size = int(name.rsplit("-", 1)[1]) * MIB
        return bid_listing([open_bid(now, 0, DEL * size)], ["instance", "list", "--json"])
    if name == "del-name-250":
        return bid_listing([open_bid(now, 0, DEL * (250 * MIB))], ["instance", "list"])
    if name == "cluster-name-60":
        routes = cluster_routes(now, "c" * (60 * MIB))
        return routes[2:] + routes[:2], ["k8s", "list"]
    if name == "cluster-info-del-30":
        return cluster_routes(now, DEL * (30 * MIB)), ["k8s", "info", "clust_big"]
    if name == "named-pages-4":
        return named_pages(now), ["instance", "list"]
    for prefix, creator in (("type-name-bids-", False), ("creator-name-bids-", True)):
        if name.startswith(prefix):
            json_out = name.startswith(prefix + "json-")
            count = int(name.rsplit("-", 1)[1])
            return shared_name_bids(now, count, creator, ["instance", "list"] + (["--json"] if json_out else []))
    if name.startswith("list-types-"):
        json_out = name.startswith("list-types-json-")
        count = int(name.rsplit("-", 1)[1])
        return shared_type_availability(count, ["instance", "list-types"] + (["--json"] if json_out else []))
    raise SystemExit(f"no shape {name}")


SHAPES = ["long-name-rows", "del-name-30", "del-name-json-200", "cluster-name-60", "cluster-info-del-30",
          "named-pages-4", "del-name-250", "del-name-json-250",
          "type-name-bids-40", "type-name-bids-200", "type-name-bids-json-200",
          "creator-name-bids-40", "creator-name-bids-200", "creator-name-bids-json-40", "creator-name-bids-json-200",
          "list-types-40", "list-types-200", "list-types-json-40", "list-types-json-200"]


if __name__ == "__main__":
    shapes_main(SHAPES, shape)
