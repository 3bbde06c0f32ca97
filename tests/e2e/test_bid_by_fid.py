"""`instance info` and `instance delete` given a bid FID: when no bid has
that name, the text is looked up as a FID and the bid found goes on as if
found by name; a FID the platform does not know is "not found"."""

from __future__ import annotations

import urllib.parse

import pytest

import demo_data
from platform_env import platform_env


def scenario(data: dict, text: str, by_fid: dict | None) -> dict:
    """No bid is named `text`; GET /v2/spot/bids/{text} answers `by_fid`
    (the platform's 404 when None)."""
    s = demo_data.scenario_from(data)
    s["routes"].insert(0, {"method": "GET", "path": "/v2/spot/bids", "query": urllib.parse.urlencode({"name": text}),
                           "responses": [demo_data.ok({"data": [], "next_cursor": None})]})
    if by_fid is not None:
        s["routes"].insert(0, {"method": "GET", "path": f"/v2/spot/bids/{text}", "responses": [by_fid]})
    return s


def bid_of(data: dict, fid: str) -> dict:
    return next(b for b in data["bids"] if b["fid"] == fid)


def run(zelk, platform, *args):
    return zelk.run("instance", *args, env=platform_env(platform))


def targets(platform) -> list[str]:
    return [f'{r["method"]} {r["target"]}' for r in platform.requests]


def test_info_by_fid_shows_the_bid(zelk, platform):
    data = demo_data.account()
    platform.set_scenario(scenario(data, "bid_a1", demo_data.ok(bid_of(data, "bid_a1"))))
    result = run(zelk, platform, "info", "bid_a1")
    assert (result.status, result.exception, result.err) == (0, None, ""), result
    assert result.out.startswith("Looking for bid 'bid_a1'...\n\nBid: llama-finetune\n")
    assert "FID:            bid_a1\n" in result.out and "llama-finetune-1" in result.out
    assert targets(platform) == ["GET /v2/spot/bids?name=bid_a1", "GET /v2/spot/bids/bid_a1",
                                 "GET /v2/instances?project=proj_training"]


def test_delete_by_fid_cancels_that_bid(zelk, platform):
    data = demo_data.account()
    platform.set_scenario(scenario(data, "bid_o1", demo_data.ok(bid_of(data, "bid_o1"))))
    result = run(zelk, platform, "delete", "bid_o1", "--yes")
    assert (result.status, result.exception, result.err) == (0, None, ""), result
    assert result.out == ("Looking for bid 'bid_o1'...\n\nBid to delete:\n  Name:   eval-sweep\n  FID:    bid_o1\n"
                          "  Type:   it_a100x4\n  Status: Open\n  Instances: 0/4\n\n"
                          "Cancelling bid 'eval-sweep'...\nBid 'eval-sweep' cancelled successfully.\n")
    assert targets(platform) == ["GET /v2/spot/bids?name=bid_o1", "GET /v2/spot/bids/bid_o1",
                                 "DELETE /v2/spot/bids/bid_o1"]


@pytest.mark.parametrize("command", [["info"], ["delete", "--yes"]], ids=["info", "delete"])
def test_unknown_fid_is_not_found(zelk, platform, command):
    platform.set_scenario(scenario(demo_data.account(), "bid_zz", None))
    result = run(zelk, platform, command[0], "bid_zz", *command[1:])
    assert result.exception == ("RuntimeError", "Bid 'bid_zz' not found"), result
    assert result.out == "Looking for bid 'bid_zz'...\n"
    assert targets(platform) == ["GET /v2/spot/bids?name=bid_zz", "GET /v2/spot/bids/bid_zz"]


def test_a_failing_fid_lookup_is_reported(zelk, platform):
    platform.set_scenario(scenario(demo_data.account(), "bid_zz", {"status": 500, "body": "boom"}))
    result = run(zelk, platform, "info", "bid_zz")
    assert result.exception is not None and result.exception[0] == "RuntimeError", result
    assert "status: 500" in result.exception[1] and "boom" in result.exception[1]


@pytest.mark.parametrize("text", [".", ".."])
def test_a_dot_segment_is_never_sent_as_a_fid(zelk, platform, text):
    platform.set_scenario(scenario(demo_data.account(), text, None))
    result = run(zelk, platform, "info", text)
    assert result.exception == ("RuntimeError", f"Bid '{text}' not found"), result
    assert targets(platform) == ["GET /v2/spot/bids?" + urllib.parse.urlencode({"name": text})]
