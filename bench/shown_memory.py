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
  listed-key-N        `k8s info` of a cluster by FID that lists one SSH key
                      N times (100), the key named 64 MiB of one letter:
                      the block shows the name for each listing
                      (`listed-key-json-N`: `--json`, an object each)

The run's address space is capped (8 GiB unless told), so a build that
shows the data without a bound ends when it runs out instead of taking
the machine's memory.
"""

from __future__ import annotations

import json

from bench_runs import JSON_TYPE, MIB, shapes_main

import demo_data  # noqa: E402  (tests/e2e, put on the path by bench_runs)
import output_scenarios as scenarios  # noqa: E402  (likewise)

DEL = "\x7f"


def named_pages(now) -> list:
    pages = {}
    for index in range(63):
        key = "" if index == 0 else json.dumps(f"page-{index}")
        cursor = f"page-{index + 1}" if index < 62 else None
        named = scenarios.open_bid(now, index, "n" * (4 * MIB))
        pages[key] = {"status": 200, "headers": JSON_TYPE,
                      "body": scenarios.compact({"data": [named], "next_cursor": cursor})}
    return [{"method": "GET", "path": "/v2/spot/bids", "pages": pages}, *scenarios.no_types_or_teammates()]


def counted(name: str, prefix: str, args: list[str]) -> tuple[int, list[str]]:
    """The count that ends the shape's name, and the command, with `--json`
    where the name goes on with `json-` after the prefix."""
    json_out = name.startswith(prefix + "json-")
    return int(name.rsplit("-", 1)[1]), args + (["--json"] if json_out else [])


def shape(name: str) -> tuple[list, list[str]]:
    """The routes (the first one carries the body measured) and the command."""
    now = demo_data.utc_now()
    if name == "long-name-rows":
        bids = [scenarios.open_bid(now, n, f"bid-{n}") for n in range(1499)]
        return scenarios.bid_listing(bids + [scenarios.open_bid(now, 1499, "n" * MIB)]), ["instance", "list"]
    if name == "del-name-30":
        return scenarios.bid_listing([scenarios.open_bid(now, 0, DEL * (30 * MIB))]), ["instance", "list"]
    if name.startswith("del-name-json-"):
        size = int(name.rsplit("-", 1)[1]) * MIB
        return scenarios.bid_listing([scenarios.open_bid(now, 0, DEL * size)]), ["instance", "list", "--json"]
    if name == "del-name-250":
        return scenarios.bid_listing([scenarios.open_bid(now, 0, DEL * (250 * MIB))]), ["instance", "list"]
    if name == "cluster-name-60":
        routes = scenarios.one_project_clusters(now, "c" * (60 * MIB))
        return routes[2:] + routes[:2], ["k8s", "list"]
    if name == "cluster-info-del-30":
        return scenarios.one_project_clusters(now, DEL * (30 * MIB)), ["k8s", "info", "clust_big"]
    if name == "named-pages-4":
        return named_pages(now), ["instance", "list"]
    for prefix, creator in (("type-name-bids-", False), ("creator-name-bids-", True)):
        if name.startswith(prefix):
            count, args = counted(name, prefix, ["instance", "list"])
            return scenarios.shared_name_bids(now, count, 64 * MIB, creator), args
    if name.startswith("list-types-"):
        count, args = counted(name, "list-types-", ["instance", "list-types"])
        return scenarios.shared_type_availability(count, 64 * MIB), args
    if name.startswith("listed-key-"):
        count, args = counted(name, "listed-key-", ["k8s", "info", "clust_big"])
        return scenarios.listed_key_cluster(now, count, 64 * MIB), args
    raise SystemExit(f"no shape {name}")


SHAPES = ["long-name-rows", "del-name-30", "del-name-json-200", "cluster-name-60", "cluster-info-del-30",
          "named-pages-4", "del-name-250", "del-name-json-250",
          "type-name-bids-40", "type-name-bids-200", "type-name-bids-json-200",
          "creator-name-bids-40", "creator-name-bids-200", "creator-name-bids-json-40", "creator-name-bids-json-200",
          "list-types-40", "list-types-200", "list-types-json-40", "list-types-json-200",
          "listed-key-100", "listed-key-json-100"]


if __name__ == "__main__":
    shapes_main(SHAPES, shape)
