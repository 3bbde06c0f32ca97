"""`instance delete` without a terminal: the batch modes with --yes, one
named bid, and the failures. The pickers and confirmations are in
test_pickers.py."""

from __future__ import annotations

import urllib.parse
from dataclasses import dataclass, field

import pytest

import demo_data
from platform_env import platform_env

LIST_ALL = """\
Fetching active bids...

Active bids to cancel:
  - notebook (it_l40x1, Paused, 0/1)
  - batch-infer (it_a100x4, Preempting, 1/1)
  - eval-sweep (it_a100x4, Open, 0/4)
  - llama-finetune (it_h100x8, Allocated, 2/2)

"""

CANCEL_ALL = """\
Cancelling 'notebook'...
  Cancelled 'notebook'
Cancelling 'batch-infer'...
  Cancelled 'batch-infer'
Cancelling 'eval-sweep'...
  Cancelled 'eval-sweep'
Cancelling 'llama-finetune'...
  Cancelled 'llama-finetune'

Done. Cancelled 4 bid(s).
"""

CANCEL_ALL_BUT_ONE = CANCEL_ALL.replace("  Cancelled 'eval-sweep'\n", "").replace("4 bid(s)", "3 bid(s)")

MATCHING = """\
Fetching bids matching pattern '*-*'...

Matching bids:
  - batch-infer (it_a100x4, Preempting, 1/1)
  - eval-sweep (it_a100x4, Open, 0/4)
  - llama-finetune (it_h100x8, Allocated, 2/2)

Cancelling 'batch-infer'...
  Cancelled 'batch-infer'
Cancelling 'eval-sweep'...
  Cancelled 'eval-sweep'
Cancelling 'llama-finetune'...
  Cancelled 'llama-finetune'

Done. Cancelled 3 bid(s).
"""

NAMED_TERMINATED = """\
Looking for bid 'old-run'...

Bid to delete:
  Name:   old-run
  FID:    bid_t1
  Type:   it_h100x8
  Status: Terminated
  Instances: 0/8

Cancelling bid 'old-run'...
"""

FAILED_CANCEL = {"status": 500, "json": {"detail": "cannot cancel"}}


@dataclass
class Case:
    id: str
    args: list[str]
    stdout: str
    cancelled: list[str] = field(default_factory=list)   # DELETE requests, in order
    error: str | None = None
    stderr: str = ""
    failing: str | None = None                           # the bid whose cancellation fails
    named: dict | None = None                             # name -> FIDs of GET /v2/spot/bids?name=


# The batch modes keep the platform's order, which the stand-in serves
# reversed from the account's.
ALL_FIDS = ["bid_z1", "bid_p1", "bid_o1", "bid_a1"]

CASES = [
    Case("all", ["--all", "--yes"], LIST_ALL + CANCEL_ALL, ALL_FIDS),
    Case("all with one failure", ["--all", "--yes"], LIST_ALL + CANCEL_ALL_BUT_ONE, ALL_FIDS,
         error="Failed to cancel 1 of 4 bid(s)", failing="bid_o1",
         stderr="  Failed to cancel 'eval-sweep': ResponseError(ResponseContent { status: 500, content: "
                "\"{\\\"detail\\\":\\\"cannot cancel\\\"}\", entity: Some(UnknownValue(Object {\"detail\": "
                "String(\"cannot cancel\")})) })\n"),
    Case("pattern", ["--name-pattern", "*-*", "--yes"], MATCHING, ["bid_p1", "bid_o1", "bid_a1"]),
    Case("pattern with one wildcard character", ["-n", "note?ook", "-y"],
         "Fetching bids matching pattern 'note?ook'...\n\nMatching bids:\n  - notebook (it_l40x1, Paused, 0/1)\n\n"
         "Cancelling 'notebook'...\n  Cancelled 'notebook'\n\nDone. Cancelled 1 bid(s).\n", ["bid_z1"]),
    Case("pattern naming a terminated bid", ["-n", "old-run", "-y"],
         "Fetching bids matching pattern 'old-run'...\nNo active bids matching pattern 'old-run'.\n"),
    Case("pattern is case-sensitive", ["-n", "Notebook", "-y"],
         "Fetching bids matching pattern 'Notebook'...\nNo active bids matching pattern 'Notebook'.\n"),
    Case("named terminated bid", ["old-run", "--yes"], NAMED_TERMINATED + "Bid 'old-run' cancelled successfully.\n",
         ["bid_t1"], named={"old-run": ["bid_t1"]}),
    Case("named bid whose cancellation fails", ["old-run", "--yes"], NAMED_TERMINATED, ["bid_t1"],
         error="ResponseError(ResponseContent { status: 500", failing="bid_t1", named={"old-run": ["bid_t1"]}),
    Case("named bid not found", ["ghost", "--yes"], "Looking for bid 'ghost'...\n", error="Bid 'ghost' not found",
         named={"ghost": []}),
]


def scenario_for(data: dict, case: Case) -> dict:
    scenario = demo_data.scenario_from(data)
    by_fid = {b["fid"]: b for b in data["bids"]}
    for name, fids in (case.named or {}).items():
        scenario["routes"].insert(0, {"method": "GET", "path": "/v2/spot/bids",
                                      "query": urllib.parse.urlencode({"name": name}),
                                      "responses": [demo_data.ok({"data": [by_fid[f] for f in fids],
                                                                  "next_cursor": None})]})
    if case.failing:
        scenario["routes"].insert(0, {"method": "DELETE", "path": f"/v2/spot/bids/{case.failing}",
                                      "responses": [FAILED_CANCEL]})
    return scenario


@pytest.mark.parametrize("case", CASES, ids=[c.id for c in CASES])
def test_instance_delete(zelk, platform, case):
    platform.set_scenario(scenario_for(demo_data.account(), case))
    result = zelk.run("instance", "delete", *case.args, env=platform_env(platform))
    if case.error:
        assert result.exception is not None and case.error in result.exception[1], result
    else:
        assert result.exception is None and result.status == 0, result
    assert result.out == case.stdout
    assert result.err == case.stderr
    deletes = [r["target"] for r in platform.requests if r["method"] == "DELETE"]
    assert deletes == [f"/v2/spot/bids/{fid}" for fid in case.cancelled]


FAILURES = [
    (["--all", "-y"], "Fetching active bids...\n", "boom"),
    (["-n", "x*", "-y"], "Fetching bids matching pattern 'x*'...\n", "boom"),
    (["some-bid"], "Looking for bid 'some-bid'...\n", "boom"),
    ([], "Fetching active bids...\n", "boom"),
]


@pytest.mark.parametrize("args, stdout, error", FAILURES, ids=["all", "pattern", "named", "picker"])
def test_a_failed_bid_fetch_ends_the_command(zelk, platform, args, stdout, error):
    platform.set_scenario({"routes": [{"method": "GET", "path": "/v2/spot/bids",
                                       "responses": [{"status": 502, "body": error}]}]})
    result = zelk.run("instance", "delete", *args, env=platform_env(platform))
    assert result.exception is not None and error in result.exception[1]
    assert result.out == stdout
    assert not [r for r in platform.requests if r["method"] == "DELETE"]


def test_without_active_bids(zelk, platform):
    data = demo_data.account()
    data["bids"] = [b for b in data["bids"] if b["status"] == "Terminated"]
    platform.set_scenario(demo_data.scenario_from(data))
    env = platform_env(platform)
    batch = zelk.run("instance", "delete", "--all", env=env)
    assert (batch.status, batch.out) == (0, "Fetching active bids...\nNo active bids to cancel.\n")
    picker = zelk.run("instance", "delete", env=env)
    assert picker.exception == ("RuntimeError", "No active bids found")
    assert picker.out == "Fetching active bids...\n"


DELETE_USAGE = "\n\nUsage: zelk instance delete [OPTIONS] [BID_NAME]\n\nFor more information, try '--help'.\n"


# Each mode would quietly drop the others' options, and --all reaches the
# whole account: a line that asks for two modes is refused before any request.
@pytest.mark.parametrize("args, first, second", [
    (["old-run", "--all", "-y"], "[BID_NAME]", "--all"),
    (["--all", "old-run", "-y"], "--all", "[BID_NAME]"),
    (["-y", "old-run", "--name-pattern", "*"], "[BID_NAME]", "--name-pattern <NAME_PATTERN>"),
    (["-yn*", "old-run"], "--name-pattern <NAME_PATTERN>", "[BID_NAME]"),
    (["--all", "-n", "x*", "--yes"], "--all", "--name-pattern <NAME_PATTERN>"),
    (["--name-pattern=x*", "--all"], "--name-pattern <NAME_PATTERN>", "--all"),
    (["--all", "-n", "x*", "old-run", "-y"], "--all", "--name-pattern <NAME_PATTERN>"),
], ids=["name then all", "all then name", "name then pattern", "pattern then name", "all then pattern",
        "pattern then all", "all three"])
def test_two_modes_at_once_are_a_usage_error(zelk, platform, args, first, second):
    platform.set_scenario(demo_data.scenario_from(demo_data.account()))
    result = zelk.run("instance", "delete", *args, env=platform_env(platform))
    assert (result.returned, result.status) == (True, 2), result
    assert result.out == ""
    assert result.err == f"error: the argument '{first}' cannot be used with '{second}'" + DELETE_USAGE
    assert platform.requests == []
