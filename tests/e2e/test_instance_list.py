"""`instance list` against the stand-in platform: the table, the --json
document, the empty results, the filters sent and the failures."""

from __future__ import annotations

import json
import re
import urllib.parse
from dataclasses import dataclass, field
from typing import Callable

import pytest

import demo_data
from demo_tables import ACTIVE_TABLE
from platform_env import platform_env

G, Y, R, M, E = "\x1b[32m", "\x1b[33m", "\x1b[31m", "\x1b[35m", "\x1b[0m"

ALL_TABLE = f"""\
Fetching bids...
╭────────────────┬──────────────────┬───────────────┬────────────┬───────────┬────────────┬────────────╮
│ Name           │ Instance Type    │ Region        │ Status     │ Instances │ Created By │ Age        │
├────────────────┼──────────────────┼───────────────┼────────────┼───────────┼────────────┼────────────┤
│ llama-finetune │ h100-80gb.sxm.8x │ us-central1-a │ {G}Allocated{E}  │ 2/2       │ ada        │ 2d 5h ago  │
│ eval-sweep     │ a100-80gb.sxm.4x │ eu-west1-b    │ {Y}Open{E}       │ 0/4       │ lin        │ 3h 12m ago │
│ batch-infer    │ a100-80gb.sxm.4x │ eu-west1-b    │ {Y}Preempting{E} │ 1/1       │ ada        │ 42m ago    │
│ notebook       │ l40s-48gb.1x     │ -             │ {M}Paused{E}     │ 0/1       │ user_gone  │ 5d 1h ago  │
│ old-run        │ h100-80gb.sxm.8x │ us-central1-a │ {R}Terminated{E} │ 0/8       │ ada        │ 20d 2h ago │
╰────────────────┴──────────────────┴───────────────┴────────────┴───────────┴────────────┴────────────╯

Total: 5 bid(s)
"""

# One unknown instance type and one creator nobody knows.
STRANGER_TABLE = f"""\
Fetching bids...
╭──────┬───────────────┬────────┬────────┬───────────┬────────────┬────────╮
│ Name │ Instance Type │ Region │ Status │ Instances │ Created By │ Age    │
├──────┼───────────────┼────────┼────────┼───────────┼────────────┼────────┤
│ solo │ Unknown       │ zone-a │ {Y}Open{E}   │ 0/2       │ user_x     │ 0m ago │
╰──────┴───────────────┴────────┴────────┴───────────┴────────────┴────────╯

Total: 1 bid(s)
"""


def bid_json(b: dict, name: str | None) -> dict:
    keys = ["created_at", "created_by", "fid", "instance_quantity", "instance_type", "instances",
            "limit_price", "name", "project", "region", "status"]
    return {**{k: b[k] for k in keys}, "created_by_name": name}


def json_text(document) -> str:
    return json.dumps(document, indent=2, sort_keys=True, ensure_ascii=False) + "\n"


def only_terminated(data):
    data["bids"] = [b for b in data["bids"] if b["status"] == "Terminated"]


def no_bids(data):
    data["bids"] = []


def stranger(data):
    now = demo_data.utc_now()
    data["bids"] = [demo_data.bid(now, "bid_s", "solo", "proj_x", "Open", "it_none", "zone-a", [], 2,
                                  creator="user_x", seconds=5)]


def expected_json(data) -> str:
    names = {"user_ada": "ada", "user_lin": "lin"}
    order = ["bid_a1", "bid_o1", "bid_p1", "bid_z1"]
    by_fid = {b["fid"]: b for b in data["bids"]}
    return "Fetching bids...\n" + json_text({"bids": [bid_json(by_fid[f], names.get(by_fid[f]["created_by"]))
                                                     for f in order]})


@dataclass
class Case:
    id: str
    args: list[str]
    stdout: str | Callable[[dict], str]
    prepare: Callable[[dict], None] | None = None
    query: dict = field(default_factory=dict)   # the bid listing's decoded query
    error: str | None = None


CASES = [
    Case("table", [], ACTIVE_TABLE),
    Case("all", ["--all"], ALL_TABLE),
    Case("json", ["--json"], expected_json),
    Case("unknown type and creator", [], STRANGER_TABLE, prepare=stranger),
    Case("empty", [], "Fetching bids...\nNo active bids found. Use --all to show all bids.\n", prepare=no_bids),
    Case("empty all", ["--all"], "Fetching bids...\nNo bids found.\n", prepare=no_bids),
    Case("empty json", ["--json"], 'Fetching bids...\n{\n  "bids": []\n}\n', prepare=no_bids),
    Case("only terminated", [], "Fetching bids...\nNo active bids found. Use --all to show all bids.\n",
         prepare=only_terminated),
    Case("state keeps terminated", ["--state", "open"],
         ALL_TABLE, query={"status": ['"Open"']}),
    Case("state with nothing", ["-s", "completed"],
         "Fetching bids...\nNo active bids found. Use --all to show all bids.\n", prepare=no_bids,
         query={"status": ['"completed"']}),
    Case("limit", ["--limit", "5"], ACTIVE_TABLE, query={"limit": ["5"]}),
]


@pytest.mark.parametrize("case", CASES, ids=[c.id for c in CASES])
def test_instance_list(zelk, platform, case):
    data = demo_data.account()
    if case.prepare:
        case.prepare(data)
    platform.set_scenario(demo_data.scenario_from(data))
    result = zelk.run("instance", "list", *case.args, env=platform_env(platform))
    assert result.exception is None, result
    assert result.status == 0
    expected = case.stdout(data) if callable(case.stdout) else case.stdout
    assert result.out == expected
    assert result.err == ""
    paths = sorted(urllib.parse.urlsplit(r["target"]).path for r in platform.requests)
    assert paths == ["/v2/instance-types", "/v2/me/teammates", "/v2/spot/bids"]
    (bids,) = [r for r in platform.requests if r["target"].startswith("/v2/spot/bids")]
    assert urllib.parse.parse_qs(urllib.parse.urlsplit(bids["target"]).query) == case.query


FAILURES = [
    ("teammates", "/v2/me/teammates"),
    ("instance types", "/v2/instance-types"),
    ("bids", "/v2/spot/bids"),
]


@pytest.mark.parametrize("failing", [p for _, p in FAILURES], ids=[n for n, _ in FAILURES])
def test_a_failing_fetch_fails_the_command(zelk, platform, failing):
    scenario = demo_data.scenario()
    scenario["routes"].insert(0, {"method": "GET", "path": failing,
                                  "responses": [{"status": 500, "body": "boom"}]})
    platform.set_scenario(scenario)
    result = zelk.run("instance", "list", env=platform_env(platform))
    assert result.exception is not None and result.exception[0] == "RuntimeError"
    assert "500" in result.exception[1] and "boom" in result.exception[1]
    assert result.out == "Fetching bids...\n"


# Every --state value and the status text the platform is asked for: bid
# statuses with their capital letter, the other states in lower case.
STATES = [("allocated", "Allocated"), ("pending", "pending"), ("open", "Open"), ("starting", "starting"),
          ("running", "running"), ("paused", "Paused"), ("preempting", "Preempting"),
          ("completed", "completed"), ("failed", "failed"), ("cancelled", "cancelled")]


def test_each_state_sends_its_status_text(zelk, platform):
    data = demo_data.account()
    data["bids"] = []
    platform.set_scenario(demo_data.scenario_from(data))
    env = platform_env(platform)
    sent = []
    for value, _ in STATES:
        before = len(platform.requests)
        result = zelk.run("instance", "list", "--state", value, "--json", env=env)
        assert (result.exception, result.status) == (None, 0), result
        assert result.out == 'Fetching bids...\n{\n  "bids": []\n}\n'
        (bids,) = [r for r in platform.requests[before:] if r["target"].startswith("/v2/spot/bids")]
        sent.append(urllib.parse.parse_qs(urllib.parse.urlsplit(bids["target"]).query)["status"])
    assert sent == [[f'"{text}"'] for _, text in STATES]


def test_missing_api_key_fails_before_any_output(zelk, platform):
    result = zelk.run("instance", "list", env={"QUORVAN_API_URL": platform.url})
    assert result.exception is not None
    assert result.out == "" and platform.requests == []


def test_zelk_log_debug_writes_one_timing_record_per_request_on_stderr(zelk, platform):
    platform.set_scenario(demo_data.scenario_from(demo_data.account()))
    env = platform_env(platform)
    # Any other value leaves the records off.
    quiet = zelk.run("instance", "list", env={**env, "ZELK_LOG": "info"})
    assert (quiet.status, quiet.out, quiet.err) == (0, ACTIVE_TABLE, "")
    result = zelk.run("instance", "list", env={**env, "ZELK_LOG": "debug"})
    assert (result.status, result.out) == (0, ACTIVE_TABLE)
    # The three fetches together finish in any order.
    records = sorted(result.err.splitlines())
    labels = ["GET /v2/instance-types", "GET /v2/me/teammates", "GET /v2/spot/bids"]
    assert len(records) == len(labels), result.err
    for record, label in zip(records, labels):
        pattern = rf"DEBUG _zelk::api: {re.escape(label)} took [0-9]+\.[0-9]{{2}}(s|ms|µs|ns)"
        assert re.fullmatch(pattern, record), record
