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
import output_scenarios as scenarios
from module_runs import driver_command
from output_scenarios import MIB
from platform_env import platform_env

DEL = "\x7f"
ADDRESS_SPACE = 512 * MIB


def platform_of(routes: list) -> dict:
    return {"routes": routes}


def bids_named(*names: str) -> dict:
    now = demo_data.utc_now()
    return platform_of(scenarios.bid_listing([scenarios.open_bid(now, n, name) for n, name in enumerate(names)]))


def clusters_with(big_name: str) -> dict:
    return platform_of(scenarios.one_project_clusters(demo_data.utc_now(), big_name))


def shared_name_bids(creator: bool) -> dict:
    """40 bids of one type made by one teammate, the type or the teammate
    named 16 MiB: every row shows the one name (640 MiB of copies before)."""
    return platform_of(scenarios.shared_name_bids(demo_data.utc_now(), 40, 16 * MIB, creator))


def shared_type_availability() -> dict:
    """40 availability records, each its own region, of one type named
    16 MiB (two copies of it a record before)."""
    return platform_of(scenarios.shared_type_availability(40, 16 * MIB))


def listed_key_cluster() -> dict:
    """A cluster that lists one key 40 times, the key named 16 MiB (a copy
    of it for each listing in the document before)."""
    return platform_of(scenarios.listed_key_cluster(demo_data.utc_now(), 40, 16 * MIB))


# (label, command, scenario, at least this many bytes shown)
CASES = [
    # Every row padded to the 1 MiB name: 1.5 GB of table, 4.5 GB held before.
    ("a wide cell in many rows", ["instance", "list"],
     lambda: bids_named(*[f"bid-{n}" for n in range(1499)], "n" * MIB), 1500 * MIB),
    # 8 MiB of DEL shown as 32 MiB of "\x7f", each rule line three bytes a column.
    ("a name of escapes in a table", ["instance", "list"], lambda: bids_named(DEL * (8 * MIB)), 9 * 32 * MIB),
    # 48 MiB of DEL written as 288 MiB of "\u007f".
    ("a name of escapes in a document", ["instance", "list", "--json"], lambda: bids_named(DEL * (48 * MIB)),
     6 * 48 * MIB),
    ("a cluster name of escapes in a table", ["k8s", "list"], lambda: clusters_with(DEL * (8 * MIB)), 9 * 32 * MIB),
    ("a cluster name of escapes in its block", ["k8s", "info", "clust_big"],
     lambda: clusters_with(DEL * (32 * MIB)), 4 * 32 * MIB),
    # One long text that every row or object shows, held once.
    ("a type's name in every row", ["instance", "list"], lambda: shared_name_bids(False), 40 * 16 * MIB),
    ("a teammate's name in every row", ["instance", "list"], lambda: shared_name_bids(True), 40 * 16 * MIB),
    ("a teammate's name in every object", ["instance", "list", "--json"], lambda: shared_name_bids(True),
     40 * 16 * MIB),
    ("a type's name in every availability row", ["instance", "list-types"], shared_type_availability,
     40 * 16 * MIB),
    ("a type's name in every availability object", ["instance", "list-types", "--json"],
     shared_type_availability, 40 * 16 * MIB),
    ("a key's name for every listing in its block", ["k8s", "info", "clust_big"], listed_key_cluster,
     40 * 16 * MIB),
    ("a key's name for every listing in its object", ["k8s", "info", "clust_big", "--json"], listed_key_cluster,
     40 * 16 * MIB),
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
