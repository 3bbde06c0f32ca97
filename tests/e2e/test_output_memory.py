"""What a command shows stays in memory that follows what it received: a
table is measured and then written line by line, and a --json document as
its writer makes it, so neither the widest cell times the rows nor the
escapes of a long name (DEL shown as four or six bytes) are ever held whole.
A long text that every row or object shows is held once, however many
show it. Each run has an address space of 512 MiB, far under what building
the whole text took (gigabytes for the first shapes below) or a copy of the
long text for each record (640 MiB and more for the last ones), and writes
its output to a pipe the test only counts."""

from __future__ import annotations

import json
import subprocess

import pytest

import demo_data
from module_runs import driver_command
from platform_env import platform_env

MIB = 1 << 20
DEL = "\x7f"
JSON_TYPE = [["content-type", "application/json"]]
ADDRESS_SPACE = 512 * MIB


def compact(value) -> str:
    # DEL stays raw in the body, one byte each, as a platform may send it.
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def answer(value) -> dict:
    return {"status": 200, "headers": JSON_TYPE, "body": compact(value)}


def open_bid(index: int, name: str) -> dict:
    return demo_data.bid(demo_data.utc_now(), f"bid_{index}", name, "proj_training", "Open", "it_h100x8",
                         "us-central1-a", [], 1, minutes=index)


def bid_listing(bids: list) -> dict:
    return {"routes": [
        {"method": "GET", "path": "/v2/spot/bids", "responses": [answer({"data": bids, "next_cursor": None})]},
        {"method": "GET", "path": "/v2/instance-types", "responses": [{"json": []}]},
        {"method": "GET", "path": "/v2/me/teammates", "responses": [{"json": []}]},
    ]}


def one_project_clusters(long_name: str) -> dict:
    """One project with five clusters and clust_big named `long_name`, listed
    and by FID, with three running instances and no keys."""
    now = demo_data.utc_now()
    project = "proj_training"
    clusters = [demo_data.cluster(now, f"clust_{n}", project, f"k8s-{n}", "zone-a", "Available", ["inst_1"], hours=n)
                for n in range(5)]
    big = demo_data.cluster(now, "clust_big", project, long_name, "zone-a", "Available",
                            ["inst_1", "inst_2", "inst_3"], hours=9)
    instances = [demo_data.instance(now, f"inst_{n}", f"node-{n}", project, "STATUS_RUNNING", hours=1)
                 for n in (1, 2, 3)]
    return {"routes": [
        {"method": "GET", "path": "/v2/projects",
         "responses": [demo_data.ok([{"fid": project, "name": "training", "created_at": "2025-01-01T00:00:00Z"}])]},
        {"method": "GET", "path": "/v2/kubernetes/clusters", "responses": [answer(clusters + [big])]},
        {"method": "GET", "path": "/v2/kubernetes/clusters/clust_big", "responses": [answer(big)]},
        {"method": "GET", "path": "/v2/instances", "responses": [demo_data.listing(instances)]},
        {"method": "GET", "path": "/v2/ssh-keys", "responses": [demo_data.ok([])]},
    ]}


def shared_name_bids(on_type: bool) -> dict:
    """40 bids of one type made by one teammate, the type or the teammate
    named 16 MiB: every row shows the one name (640 MiB of copies before)."""
    name = "n" * (16 * MIB)
    types = [demo_data.instance_type("it_big", name if on_type else "h100", 8, "H100", 80, 1024)]
    teammates = [{"id": "1", "fid": "user_big", "user_name": "ada" if on_type else name, "email": None,
                  "organization_role": None, "project_ids": [], "deactivated_at": None}]
    bids = [demo_data.bid(demo_data.utc_now(), f"bid_{n}", f"bid-{n}", "proj_training", "Open", "it_big",
                          "us-central1-a", [], 1, creator="user_big", minutes=n) for n in range(40)]
    return {"routes": [
        {"method": "GET", "path": "/v2/spot/bids", "responses": [answer({"data": bids, "next_cursor": None})]},
        {"method": "GET", "path": "/v2/instance-types", "responses": [answer(types)]},
        {"method": "GET", "path": "/v2/me/teammates", "responses": [answer(teammates)]},
    ]}


def shared_type_availability() -> dict:
    """40 availability records, each its own region, of one type named
    16 MiB (two copies of it a record before)."""
    types = [demo_data.instance_type("it_big", "n" * (16 * MIB), 8, "H100", 80, 1024)]
    records = [demo_data.auction(f"auc_{n}", "it_big", f"region-{n}", n, "$16.00", None) for n in range(40)]
    return {"routes": [
        {"method": "GET", "path": "/v2/instance-types", "responses": [answer(types)]},
        {"method": "GET", "path": "/v2/spot/availability", "responses": [answer(records)]},
    ]}


# (label, command, scenario, at least this many bytes shown)
CASES = [
    # Every row padded to the 1 MiB name: 1.5 GB of table, 4.5 GB held before.
    ("a wide cell in many rows", ["instance", "list"],
     lambda: bid_listing([open_bid(n, f"bid-{n}") for n in range(1499)] + [open_bid(1499, "n" * MIB)]),
     1500 * MIB),
    # 8 MiB of DEL shown as 32 MiB of "\x7f", each rule line three bytes a column.
    ("a name of escapes in a table", ["instance", "list"],
     lambda: bid_listing([open_bid(0, DEL * (8 * MIB))]), 9 * 32 * MIB),
    # 48 MiB of DEL written as 288 MiB of "\u007f".
    ("a name of escapes in a document", ["instance", "list", "--json"],
     lambda: bid_listing([open_bid(0, DEL * (48 * MIB))]), 6 * 48 * MIB),
    ("a cluster name of escapes in a table", ["k8s", "list"],
     lambda: one_project_clusters(DEL * (8 * MIB)), 9 * 32 * MIB),
    ("a cluster name of escapes in its block", ["k8s", "info", "clust_big"],
     lambda: one_project_clusters(DEL * (32 * MIB)), 4 * 32 * MIB),
    # One long text that every row or object shows, held once.
    ("a type's name in every row", ["instance", "list"], lambda: shared_name_bids(True), 40 * 16 * MIB),
    ("a teammate's name in every row", ["instance", "list"], lambda: shared_name_bids(False), 40 * 16 * MIB),
    ("a teammate's name in every object", ["instance", "list", "--json"], lambda: shared_name_bids(False),
     40 * 16 * MIB),
    ("a type's name in every availability row", ["instance", "list-types"], shared_type_availability,
     40 * 16 * MIB),
    ("a type's name in every availability object", ["instance", "list-types", "--json"],
     shared_type_availability, 40 * 16 * MIB),
]


def run_counting_output(zelk, env: dict, args: list[str]) -> tuple[dict, int, bytes]:
    """Runs `zelk ARGS` with its address space capped; gives what run() gave,
    the bytes it wrote to standard output (counted as they come, not kept)
    and its standard error."""
    result_path = zelk.root / "capped-result.json"
    process = subprocess.Popen(
        ["prlimit", f"--as={ADDRESS_SPACE}", "--", *driver_command(result_path, ["zelk", *args])],
        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=zelk.env(env), cwd=zelk.root)
    shown = 0
    try:
        while chunk := process.stdout.read(MIB):
            shown += len(chunk)
        stderr = process.stderr.read()
        process.wait(timeout=120)
    finally:
        process.kill()
        process.wait()
    return json.loads(result_path.read_text()), shown, stderr


@pytest.mark.parametrize("label, args, make_scenario, at_least", CASES, ids=[c[0] for c in CASES])
def test_what_a_command_shows_is_written_in_bounded_memory(zelk, platform, label, args, make_scenario, at_least):
    platform.set_scenario(make_scenario())
    outcome, shown, stderr = run_counting_output(zelk, platform_env(platform), args)
    assert outcome == {"status": 0}, (outcome, stderr[-2000:])
    assert stderr == b""
    assert shown >= at_least
