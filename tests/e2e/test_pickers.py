"""The pickers and confirmations of `instance delete`, answered in a real
pseudo-terminal (arrow keys, Enter, y/n, Ctrl+C), and refused without one."""

from __future__ import annotations

import urllib.parse
from dataclasses import dataclass, field

import pytest

import demo_data
from platform_env import platform_env
from terminal import CTRL_C, DOWN, ENTER, UP, Terminal

SHOW_CURSOR = "\x1b[?25h"


def twin_account() -> dict:
    data = demo_data.account()
    now = demo_data.utc_now()
    data["bids"].append(demo_data.bid(now, "bid_w1", "twin", "proj_research", "Terminated", "it_l40x1", None, [], 1,
                                      days=1))
    data["bids"].append(demo_data.bid(now, "bid_w2", "twin", "proj_sandbox", "Open", "it_l40x1", "zone-b", [], 1,
                                      hours=1))
    return data


def scenario(data: dict) -> dict:
    """The demo routes, plus the bids of each name on GET /v2/spot/bids?name=."""
    s = demo_data.scenario_from(data)
    for name in {b["name"] for b in data["bids"]}:
        named = [b for b in data["bids"] if b["name"] == name]
        s["routes"].insert(0, {"method": "GET", "path": "/v2/spot/bids", "query": urllib.parse.urlencode({"name": name}),
                               "responses": [demo_data.ok({"data": named, "next_cursor": None})]})
    return s


PICK_NEWEST_FIRST = [
    "Select bid to delete:",
    "> batch-infer | it_a100x4 | eu-west1-b | Preempting | 1/1",
    "  twin | it_l40x1 | zone-b | Open | 0/1",
    "  eval-sweep | it_a100x4 | eu-west1-b | Open | 0/4",
    "  llama-finetune | it_h100x8 | us-central1-a | Allocated | 2/2",
    "  notebook | it_l40x1 | - | Paused | 0/1",
]


@dataclass
class Case:
    id: str
    args: list[str]
    steps: list[tuple[str, str]]             # (text to wait for, keys to send then)
    shown: list[str] = field(default_factory=list)
    deletes: list[str] = field(default_factory=list)
    status: int = 0
    after: str = ""                         # text shown after the last step


CASES = [
    Case("arrows pick, y confirms", [],
         [("notebook | it_l40x1", DOWN + DOWN), ("", ENTER), ("Cancel bid 'eval-sweep'? [y/N] ", "y")],
         shown=PICK_NEWEST_FIRST + ["Select bid to delete: eval-sweep | it_a100x4", "Name:   eval-sweep",
                                    "Cancel bid 'eval-sweep'? yes"],
         deletes=["bid_o1"], after="Bid 'eval-sweep' cancelled successfully."),
    Case("enter takes the default no", [],
         [("notebook | it_l40x1", ENTER), ("Cancel bid 'batch-infer'? [y/N] ", ENTER)],
         shown=["Cancel bid 'batch-infer'? no"], after="Cancelled."),
    Case("yes still shows the picker", ["-y"], [("notebook | it_l40x1", UP + ENTER)],
         shown=["Select bid to delete: notebook"], deletes=["bid_z1"], after="Bid 'notebook' cancelled successfully."),
    Case("shared name", ["twin"],
         [("Select which bid to delete:", ""), ("twin (project: proj_sandbox", DOWN + ENTER),
          ("Cancel bid 'twin'? [y/N] ", "n")],
         shown=["Found 2 bids with name 'twin':",
                "> twin (project: proj_research, region: unknown, status: Terminated)",
                "  twin (project: proj_sandbox, region: zone-b, status: Open)", "FID:    bid_w2"],
         after="Cancelled."),
    Case("confirm all", ["--all"], [("Cancel ALL 5 active bid(s)? [y/N] ", "y")],
         deletes=["bid_w2", "bid_z1", "bid_p1", "bid_o1", "bid_a1"], after="Done. Cancelled 5 bid(s)."),
    Case("confirm a pattern", ["-n", "*e*"], [("Cancel 4 bid(s) matching '*e*'? [y/N] ", "N")], after="Cancelled."),
    Case("ctrl-c in the picker", [], [("notebook | it_l40x1", CTRL_C)], status=130, after=SHOW_CURSOR),
    Case("ctrl-c at the confirmation", ["twin"],
         [("twin (project: proj_sandbox", ENTER), ("Cancel bid 'twin'? [y/N] ", CTRL_C)], status=130,
         after=SHOW_CURSOR),
]


@pytest.mark.parametrize("case", CASES, ids=[c.id for c in CASES])
def test_interactive_delete(zelk, platform, case):
    platform.set_scenario(scenario(twin_account()))
    with Terminal(zelk, ["instance", "delete", *case.args], platform_env(platform)) as term:
        at = 0
        for text, keys in case.steps:
            at = term.expect(text, at)
            term.send(keys)
        if case.after:
            term.expect(case.after, at)
        status, outcome = term.finish()
    for text in case.shown:
        assert text in term.output, (text, term.output)
    if case.status == 0:
        assert outcome == {"status": 0}, term.output
    else:
        assert status == case.status and outcome == {}
    deletes = [urllib.parse.urlsplit(r["target"]).path for r in platform.requests if r["method"] == "DELETE"]
    assert deletes == [f"/v2/spot/bids/{fid}" for fid in case.deletes]


NO_TERMINAL = [
    ([], "Failed to get user selection", "Fetching active bids...\n"),
    (["twin", "--yes"], "Failed to get user selection", "Looking for bid 'twin'...\nFound 2 bids with name 'twin':\n"),
    (["--all"], "Failed to get confirmation", None),
    (["-n", "notebook"], "Failed to get confirmation",
     "Fetching bids matching pattern 'notebook'...\n\nMatching bids:\n  - notebook (it_l40x1, Paused, 0/1)\n\n"),
    (["eval-sweep"], "Failed to get confirmation", None),
]


@pytest.mark.parametrize("args, error, stdout", NO_TERMINAL, ids=["picker", "shared name", "all", "pattern", "named"])
def test_without_a_terminal(zelk, platform, args, error, stdout):
    data = twin_account()
    platform.set_scenario(scenario(data))
    result = zelk.run("instance", "delete", *args, env=platform_env(platform))
    assert result.exception == ("RuntimeError", error), result
    if stdout is not None:
        assert result.out == stdout
    assert not [r for r in platform.requests if r["method"] == "DELETE"]


def test_a_single_active_bid_still_opens_the_picker(zelk, platform):
    data = demo_data.account()
    data["bids"] = [b for b in data["bids"] if b["fid"] in ("bid_z1", "bid_t1")]
    platform.set_scenario(scenario(data))
    env = platform_env(platform)
    # Without a terminal the picker it opens is what fails.
    result = zelk.run("instance", "delete", "--yes", env=env)
    assert result.exception == ("RuntimeError", "Failed to get user selection"), result
    assert result.out == "Fetching active bids...\n"
    with Terminal(zelk, ["instance", "delete", "--yes"], env) as term:
        at = term.expect("Select bid to delete:")
        at = term.expect("> notebook | it_l40x1 | - | Paused | 0/1", at)
        term.send(ENTER)
        term.expect("Bid 'notebook' cancelled successfully.", at)
        _, outcome = term.finish()
    assert outcome == {"status": 0}, term.output
    deletes = [r["target"] for r in platform.requests if r["method"] == "DELETE"]
    assert deletes == ["/v2/spot/bids/bid_z1"]
