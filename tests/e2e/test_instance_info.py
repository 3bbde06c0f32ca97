"""`instance info` against the stand-in platform: the bid block with its
instance table, the --json document, the bid chosen by name or in a picker,
and the failures."""

from __future__ import annotations

import json
import urllib.parse
from dataclasses import dataclass
from typing import Callable

import pytest

import demo_data
from platform_env import platform_env
from terminal import DOWN, ENTER, Terminal

G, R, M, E = "\x1b[32m", "\x1b[31m", "\x1b[35m", "\x1b[0m"


def scenario(data: dict) -> dict:
    """The demo routes, plus the bids of each name on GET /v2/spot/bids?name=."""
    s = demo_data.scenario_from(data)
    for name in sorted({b["name"] for b in data["bids"]}):
        named = [b for b in data["bids"] if b["name"] == name]
        s["routes"].insert(0, {"method": "GET", "path": "/v2/spot/bids",
                               "query": urllib.parse.urlencode({"name": name}),
                               "responses": [demo_data.ok({"data": named, "next_cursor": None})]})
    return s


def bid_of(data: dict, fid: str) -> dict:
    return next(b for b in data["bids"] if b["fid"] == fid)


def json_text(document) -> str:
    return json.dumps(document, indent=2, sort_keys=True, ensure_ascii=False) + "\n"


def llama_block(data: dict) -> str:
    created = bid_of(data, "bid_a1")["created_at"]
    return f"""\

Bid: llama-finetune
========================================
FID:            bid_a1
Project:        proj_training
Status:         {G}Allocated{E}
Instance Type:  it_h100x8
Region:         us-central1-a
Max Price:      $12.00/hr
Instances:      3/2
Created:        {created} (2d 5h ago)
Created By:     user_ada

Instances:
╭───┬──────────────────┬────────────────┬────────────────────────────┬────────────╮
│ # │ Name             │ Status         │ SSH                        │ Private IP │
├───┼──────────────────┼────────────────┼────────────────────────────┼────────────┤
│ 0 │ llama-finetune-1 │ StatusRunning  │ ubuntu@inst_1.demo.example │ 10.0.0.2   │
│ 1 │ llama-finetune-2 │ StatusStarting │ -                          │ -          │
╰───┴──────────────────┴────────────────┴────────────────────────────┴────────────╯

"""


def listed_out_of_order(data):
    """The bid lists its FIDs in another order than the project returns its
    instances, plus one FID the project does not have; the second instance
    has neither address."""
    bid_of(data, "bid_a1")["instances"] = ["inst_2", "inst_gone", "inst_1"]
    second = data["instances"]["proj_training"][1]
    second["ssh_destination"], second["private_ip"] = None, None


def llama_json(data: dict) -> str:
    bid = bid_of(data, "bid_a1")
    keys = ["created_at", "created_by", "deactivated_at", "fid", "instance_quantity", "instance_type",
            "limit_price", "name", "project", "region", "status"]
    instances = [{k: i[k] for k in ["created_at", "fid", "name", "private_ip", "region", "ssh_destination"]}
                 | {"status": {"STATUS_RUNNING": "StatusRunning", "STATUS_STARTING": "StatusStarting"}[i["status"]]}
                 for i in data["instances"]["proj_training"]]
    return "Looking for bid 'llama-finetune'...\n" + json_text({"bid": {k: bid[k] for k in keys},
                                                                "instances": instances})


def ended(data):
    """A terminated bid with a deactivation time, a creation time that is not
    RFC 3339 and no region; its one instance is not in the project."""
    bid = bid_of(data, "bid_t1")
    bid.update(deactivated_at="2024-03-01T10:00:00Z", created_at="last tuesday", region=None,
               instances=["inst_elsewhere"])


ENDED_BLOCK = f"""\
Looking for bid 'old-run'...

Bid: old-run
========================================
FID:            bid_t1
Project:        proj_training
Status:         {R}Terminated{E}
Instance Type:  it_h100x8
Region:         any
Max Price:      $12.00/hr
Instances:      1/8
Created:        last tuesday (unknown age)
Created By:     user_ada
Deactivated:    2024-03-01T10:00:00Z

"""

ENDED_JSON = "Looking for bid 'old-run'...\n" + json_text({
    "bid": {"created_at": "last tuesday", "created_by": "user_ada", "deactivated_at": "2024-03-01T10:00:00Z",
            "fid": "bid_t1", "instance_quantity": 8, "instance_type": "it_h100x8", "limit_price": "$12.00",
            "name": "old-run", "project": "proj_training", "region": None, "status": "Terminated"},
    "instances": []})


@dataclass
class Case:
    id: str
    args: list[str]
    stdout: Callable[[dict], str]
    prepare: Callable[[dict], None] | None = None


CASES = [
    Case("text", ["llama-finetune"], lambda d: "Looking for bid 'llama-finetune'...\n" + llama_block(d),
         prepare=listed_out_of_order),
    Case("json", ["llama-finetune", "--json"], llama_json),
    Case("ended bid", ["old-run"], lambda d: ENDED_BLOCK, prepare=ended),
    Case("ended bid json", ["--json", "old-run"], lambda d: ENDED_JSON, prepare=ended),
    # A price without its sign gets one; one that has it keeps just that one.
    Case("no instances listed", ["notebook"], lambda d: f"""\
Looking for bid 'notebook'...

Bid: notebook
========================================
FID:            bid_z1
Project:        proj_sandbox
Status:         {M}Paused{E}
Instance Type:  it_l40x1
Region:         any
Max Price:      $12.00/hr
Instances:      0/1
Created:        {bid_of(d, "bid_z1")["created_at"]} (5d 1h ago)
Created By:     user_gone

""", prepare=lambda d: bid_of(d, "bid_z1").update(limit_price="12.00")),
]


@pytest.mark.parametrize("case", CASES, ids=[c.id for c in CASES])
def test_instance_info(zelk, platform, case):
    data = demo_data.account()
    if case.prepare:
        case.prepare(data)
    platform.set_scenario(scenario(data))
    result = zelk.run("instance", "info", *case.args, env=platform_env(platform))
    assert result.exception is None, result
    assert (result.status, result.err) == (0, "")
    assert result.out == case.stdout(data)
    # The name goes out as the platform's filter; the project's instances
    # are asked for whole, with no bid filter.
    bid = next(b for b in data["bids"] if b["name"] in case.args)
    targets = [r["target"] for r in platform.requests]
    assert targets == ["/v2/spot/bids?" + urllib.parse.urlencode({"name": bid["name"]}),
                       "/v2/instances?" + urllib.parse.urlencode({"project": bid["project"]})]


def test_instances_of_every_page_and_the_platform_order(zelk, platform):
    data = demo_data.account()
    bid_of(data, "bid_a1")["instances"] = ["inst_1"]
    s = scenario(data)
    first, second = data["instances"]["proj_training"]
    s["routes"] = [r for r in s["routes"] if r["path"] != "/v2/instances"]
    s["routes"].insert(0, {"method": "GET", "path": "/v2/instances", "pages": {
        "": demo_data.ok({"data": [second], "next_cursor": "c2"}),
        '"c2"': demo_data.ok({"data": [first], "next_cursor": None})}})
    platform.set_scenario(s)
    result = zelk.run("instance", "info", "llama-finetune", "--json", env=platform_env(platform))
    assert result.exception is None, result
    document = json.loads(result.out.split("\n", 1)[1])
    assert [i["fid"] for i in document["instances"]] == ["inst_1"]
    assert document["bid"]["fid"] == "bid_a1"
    pages = [r["target"] for r in platform.requests if r["target"].startswith("/v2/instances")]
    assert pages == ["/v2/instances?project=proj_training", "/v2/instances?next_cursor=%22c2%22&project=proj_training"]


def twin_account() -> dict:
    data = demo_data.account()
    now = demo_data.utc_now()
    data["bids"].append(demo_data.bid(now, "bid_w1", "twin", "proj_research", "Open", "it_l40x1", None, [], 1,
                                      days=1))
    data["bids"].append(demo_data.bid(now, "bid_w2", "twin", "proj_sandbox", "Allocated", "it_l40x1", "zone-b", [], 1,
                                      hours=1))
    return data


FAILURES = [
    ("unknown name", ["bid_a1"], "nameless", "Bid 'bid_a1' not found", "Looking for bid 'bid_a1'...\n"),
    ("no bids at all", [], lambda d: d.update(bids=[]), "No bids found", "Fetching bids...\n"),
    ("picker without a terminal", [], None, "Failed to get user selection", "Fetching bids...\n"),
    ("shared name without a terminal", ["twin"], None, "Failed to get user selection",
     "Looking for bid 'twin'...\nFound 2 bids with name 'twin':\n"),
    ("instances fail", ["llama-finetune"], "instances", "500", "Looking for bid 'llama-finetune'...\n"),
    ("bids fail", ["--json"], "bids", "500", "Fetching bids...\n"),
]


@pytest.mark.parametrize("args, change, error, stdout", [f[1:] for f in FAILURES], ids=[f[0] for f in FAILURES])
def test_failures(zelk, platform, args, change, error, stdout):
    data = twin_account()
    if callable(change):
        change(data)
    s = scenario(data)
    if change == "nameless":
        # A FID is sent as a name like any other text, and names no bid.
        s["routes"].insert(0, {"method": "GET", "path": "/v2/spot/bids", "query": "name=bid_a1",
                               "responses": [demo_data.ok({"data": [], "next_cursor": None})]})
    if change in ("instances", "bids"):
        path = "/v2/instances" if change == "instances" else "/v2/spot/bids"
        s["routes"] = [r for r in s["routes"] if r["path"] != path]
        s["routes"].insert(0, {"method": "GET", "path": path, "responses": [{"status": 500, "body": "boom"}]})
    platform.set_scenario(s)
    result = zelk.run("instance", "info", *args, env=platform_env(platform))
    assert result.exception is not None and result.exception[0] == "RuntimeError", result
    assert error in result.exception[1]
    assert result.out == stdout


PICKS = [
    # Every bid of the account, terminated too, by status then newest first.
    ([], [("Select bid to view", ""), ("old-run |", DOWN * 6 + ENTER)],
     ["> twin | it_l40x1 | zone-b | Allocated | 0/1",
      "  llama-finetune | it_h100x8 | us-central1-a | Allocated | 2/2",
      "  eval-sweep | it_a100x4 | eu-west1-b | Open | 0/4",
      "  twin | it_l40x1 | - | Open | 0/1",
      "  batch-infer | it_a100x4 | eu-west1-b | Preempting | 1/1",
      "  notebook | it_l40x1 | - | Paused | 0/1",
      "  old-run | it_h100x8 | us-central1-a | Terminated | 0/8"],
     "Bid: old-run"),
    # Bids of one name in the platform's order, unsorted.
    (["twin"], [("Select which bid", ""), ("status: Allocated)", DOWN + ENTER)],
     ["Found 2 bids with name 'twin':",
      "> twin (project: proj_research, region: unknown, status: Open)",
      "  twin (project: proj_sandbox, region: zone-b, status: Allocated)"],
     "FID:            bid_w2"),
]


@pytest.mark.parametrize("args, steps, shown, chosen", PICKS, ids=["all bids", "shared name"])
def test_pickers(zelk, platform, args, steps, shown, chosen):
    platform.set_scenario(scenario(twin_account()))
    with Terminal(zelk, ["instance", "info", *args], platform_env(platform)) as term:
        at = 0
        for text, keys in steps:
            at = term.expect(text, at)
            term.send(keys)
        term.expect(chosen, at)
        status, outcome = term.finish()
    # The first drawing of the picker holds the items in this order.
    positions = [term.output.find(text) for text in shown]
    assert -1 not in positions and positions == sorted(positions), (shown, term.output)
    assert outcome == {"status": 0}, term.output


def test_a_single_bid_still_shows_the_picker(zelk, platform):
    data = demo_data.account()
    data["bids"] = [bid_of(data, "bid_o1")]
    platform.set_scenario(scenario(data))
    with Terminal(zelk, ["instance", "info"], platform_env(platform)) as term:
        at = term.expect("> eval-sweep | it_a100x4 | eu-west1-b | Open | 0/4")
        term.send(ENTER)
        term.expect("Bid: eval-sweep", at)
        status, outcome = term.finish()
    assert outcome == {"status": 0}, term.output
