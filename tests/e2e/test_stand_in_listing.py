"""The stand-in platform's "listing" route, which the demo's bid list
uses: what a query's status, limit and cursor select, page by page, and
the values it refuses."""

from __future__ import annotations

import json
import urllib.error
import urllib.parse
import urllib.request

import pytest

from stand_in_platform import Platform

ITEMS = [{"fid": f"b{n}", "status": status} for n, status in
         enumerate(["Open", "Allocated", "Open", "Terminated", "Open", "Paused"])]


def get(platform: Platform, query: dict[str, str]) -> tuple[int, dict]:
    url = f"{platform.url}/v2/spot/bids?{urllib.parse.urlencode(query)}"
    try:
        with urllib.request.urlopen(url, timeout=10) as answer:
            return answer.status, json.loads(answer.read())
    except urllib.error.HTTPError as refused:
        return refused.code, json.loads(refused.read())


@pytest.fixture
def listing():
    with Platform({"routes": [{"method": "GET", "path": "/v2/spot/bids", "listing": ITEMS}]}) as platform:
        yield platform


def walk(platform: Platform, query: dict[str, str]) -> list[list[str]]:
    """The FIDs of each page, following the cursors as zelk sends them."""
    pages = []
    cursor = None
    while True:
        status, page = get(platform, query if cursor is None else {"next_cursor": json.dumps(cursor), **query})
        assert status == 200, page
        pages.append([item["fid"] for item in page["data"]])
        cursor = page["next_cursor"]
        if cursor is None:
            return pages


PAGES = [
    pytest.param({}, [["b0", "b1", "b2", "b3", "b4", "b5"]], id="everything on one page"),
    pytest.param({"status": '"Open"'}, [["b0", "b2", "b4"]], id="status"),
    pytest.param({"status": '"open"'}, [[]], id="status as written exactly"),
    pytest.param({"limit": "4"}, [["b0", "b1", "b2", "b3"], ["b4", "b5"]], id="limit"),
    pytest.param({"limit": "3"}, [["b0", "b1", "b2"], ["b3", "b4", "b5"]], id="limit that divides"),
    pytest.param({"limit": "9"}, [["b0", "b1", "b2", "b3", "b4", "b5"]], id="limit past the end"),
    pytest.param({"status": '"Open"', "limit": "2"}, [["b0", "b2"], ["b4"]], id="status then limit"),
    pytest.param({"name": "x", "sort_by": '"name"'}, [["b0", "b1", "b2", "b3", "b4", "b5"]],
                 id="other parameters ignored"),
]


@pytest.mark.parametrize("query,pages", PAGES)
def test_listing_pages(listing, query, pages):
    assert walk(listing, query) == pages


REFUSED = [
    pytest.param({"status": "Open"}, "status", id="status not JSON"),
    pytest.param({"status": "1"}, "status", id="status not a string"),
    pytest.param({"limit": "0"}, "limit", id="limit zero"),
    pytest.param({"limit": "-1"}, "limit", id="limit negative"),
    pytest.param({"limit": "²"}, "limit", id="limit not ASCII digits"),
    pytest.param({"next_cursor": "2"}, "next_cursor", id="cursor not a JSON string"),
    pytest.param({"next_cursor": '"x"'}, "next_cursor", id="cursor not an offset"),
    pytest.param({"next_cursor": '"7"'}, "next_cursor", id="cursor past the end"),
]


@pytest.mark.parametrize("query,parameter", REFUSED)
def test_listing_refuses_values_it_cannot_read(listing, query, parameter):
    status, body = get(listing, query)
    assert status == 422
    (detail,) = body["detail"]
    assert detail["loc"] == ["query", parameter]
