"""What decoding costs in memory: `instance list` against a stand-in platform
whose bid listing is one of the shapes that decode to many times their bytes.
Gives, for each shape, the body size, the peak resident memory of the
process that ran the module, the wall time and how the run ended.

    /usr/bin/python3 bench/decoded_memory.py [--module-dir build/commands-release/python]
        [--shape NAME ...] [--address-space-gib 8]

Shapes (one page each unless named otherwise):
  strings-16, strings-64, strings-250   a bid whose `instances` is ["","",...]
                                        of 16, 64 or 250 MiB
  name-250           a bid whose name is 250 MiB of one letter: an answer
                     that decodes to about its own size, under every limit
  bad-bytes-64       a bid whose name is 64 MiB of the byte 0xFF, not UTF-8:
                     each byte becomes a three-byte replacement character
                     before the body is decoded
  empty-bids-64      64 MiB of bids with every text empty and every list
                     empty (the positional form, the fewest bytes a bid takes)
  error-objects-64   an error answer (500) of 64 MiB: [{},{},...]
  error-arrays-64    an error answer (500) of 64 MiB: [[[[[]]]]],...]
  long-numbers-64    an error answer (500) of 64 MiB: [1111...1,...] of
                     numbers of 1000 digits
  long-number-64     an error answer (500) of 64 MiB: one number
  many-pages-4       pages of 4 MiB of ["","",...] (63 pages: just under the
                     listing's 256 MiB of bodies), each with a fresh cursor
  many-bid-pages-4   pages of 4 MiB of empty bids as in empty-bids-64 (63
                     pages)
  status-250         a bid whose status is 250 MiB of one letter: no variant,
                     and the error quotes what it found
  bad-status-250     a bid whose status is 250 MiB of the byte 0xFF: the
                     same, its text three times the body
  echoed-key-250     an error answer (500) of 250 MiB that echoes the API key
                     between runs of the byte 0xFF: the key is redacted from
                     the text of the answer (three times the body)
  halving-pages      five pages of empty bids, 2^18 on the first and half as
                     many on each next one: their models just under the
                     listing's 256 MiB together, the list that joins them
                     doubling at the second page

The run's address space is capped (8 GiB unless told), so a build that
decodes without a bound ends when it runs out instead of taking the
machine's memory.
"""

from __future__ import annotations

import json

from bench_runs import JSON_TYPE, MIB, shapes_main

import demo_data  # noqa: E402  (tests/e2e, put on the path by bench_runs)


def bid() -> dict:
    return demo_data.served(demo_data.account()["bids"])[0]


def repeated(open_text: str, item: str, close_text: str, size: int) -> str:
    """open_text, then `item` joined by commas up to about `size` bytes, then close_text."""
    count = max(1, (size - len(open_text) - len(close_text)) // (len(item) + 1))
    return open_text + ",".join([item] * count) + close_text


def strings_page(size: int, cursor) -> str:
    text = json.dumps({"data": [bid()], "next_cursor": cursor}, separators=(",", ":"))
    head, tail = text.split('"instances":[', 1)
    tail = tail.split("]", 1)[1]
    return repeated(head + '"instances":[', '""', "]" + tail, size)


def body_route(body: str, status: int = 200) -> dict:
    return {"method": "GET", "path": "/v2/spot/bids",
            "responses": [{"status": status, "headers": JSON_TYPE, "body": body}]}


EMPTY_BID = '["","","","","",null,"",0,"",null,[],[[],[],null,null,null,null],"Open"]'


def shape_routes(name: str) -> list:
    if name.startswith("strings-"):
        return [body_route(strings_page(int(name.split("-")[1]) * MIB, None))]
    if name == "name-250":
        named = bid()
        named["name"] = "n" * (250 * MIB)
        return [body_route(json.dumps({"data": [named], "next_cursor": None}, separators=(",", ":")))]
    if name == "bad-bytes-64":
        named = bid()
        named["name"] = "@"
        text = json.dumps({"data": [named], "next_cursor": None}, separators=(",", ":"))
        return [{"method": "GET", "path": "/v2/spot/bids", "responses": [
            {"status": 200, "headers": JSON_TYPE, "body_latin1": text.replace('"@"', '"' + "\xff" * (64 * MIB) + '"')}]}]
    if name == "empty-bids-64":
        return [body_route(repeated('{"data":[', EMPTY_BID, '],"next_cursor":null}', 64 * MIB))]
    if name == "error-objects-64":
        return [body_route(repeated("[", "{}", "]", 64 * MIB), 500)]
    if name == "error-arrays-64":
        return [body_route(repeated("[", "[[[[]]]]", "]", 64 * MIB), 500)]
    if name == "long-numbers-64":
        return [body_route(repeated("[", "1" * 1000, "]", 64 * MIB), 500)]
    if name == "long-number-64":
        return [body_route("1" * (64 * MIB), 500)]
    if name in ("status-250", "bad-status-250"):
        letter = "s" if name == "status-250" else "\xff"
        named = bid()
        named["status"] = "@"
        text = json.dumps({"data": [named], "next_cursor": None}, separators=(",", ":"))
        return [{"method": "GET", "path": "/v2/spot/bids", "responses": [
            {"status": 200, "headers": JSON_TYPE, "body_latin1": text.replace('"@"', '"' + letter * (250 * MIB) + '"')}]}]
    if name == "echoed-key-250":
        unit = "bench-key" + "\xff" * 9
        return [{"method": "GET", "path": "/v2/spot/bids", "responses": [
            {"status": 500, "headers": JSON_TYPE, "body_latin1": unit * (250 * MIB // len(unit))}]}]
    if name == "halving-pages":
        pages = {}
        for index in range(5):
            key = "" if index == 0 else json.dumps(f"page-{index}")
            cursor = f"page-{index + 1}" if index < 4 else None
            pages[key] = {"status": 200, "headers": JSON_TYPE, "body": '{"data":[' + ",".join([EMPTY_BID] * (1 << (18 - index))) +
                          '],"next_cursor":' + json.dumps(cursor) + "}"}
        return [{"method": "GET", "path": "/v2/spot/bids", "pages": pages}]
    if name in ("many-pages-4", "many-bid-pages-4"):
        # Pages served one after the other by cursor, the last without one.
        pages = {}
        for index in range(63):
            key = "" if index == 0 else json.dumps(f"page-{index}")
            cursor = f"page-{index + 1}" if index < 62 else None
            if name == "many-pages-4":
                body = strings_page(4 * MIB, cursor)
            else:
                body = repeated('{"data":[', EMPTY_BID, '],"next_cursor":' + json.dumps(cursor) + "}", 4 * MIB)
            pages[key] = {"status": 200, "headers": JSON_TYPE, "body": body}
        return [{"method": "GET", "path": "/v2/spot/bids", "pages": pages}]
    raise SystemExit(f"no shape {name}")


SHAPES = ["strings-16", "strings-64", "strings-250", "name-250", "bad-bytes-64", "empty-bids-64", "error-objects-64", "error-arrays-64",
          "long-numbers-64", "long-number-64", "many-pages-4", "many-bid-pages-4", "status-250", "bad-status-250",
          "echoed-key-250", "halving-pages"]


def shape(name: str) -> tuple[list, list[str]]:
    """The bid listing in the shape, beside empty instance types and teammates; `instance list`."""
    routes = shape_routes(name) + [
        {"method": "GET", "path": "/v2/instance-types", "responses": [{"json": []}]},
        {"method": "GET", "path": "/v2/me/teammates", "responses": [{"json": []}]},
    ]
    return routes, ["instance", "list"]


if __name__ == "__main__":
    shapes_main(SHAPES, shape)
