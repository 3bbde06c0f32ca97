"""The platform connection through whole runs: proxies from the
environment, fetches together that stop at the first failure, kept-alive
connections, and failures that never show the API key or a password."""

import base64
import json
import re
import socket
import time

import pytest

import demo_data
from demo_tables import ACTIVE_TABLE
from module_runs import RESTORE, SIGNAL_STATUSES
from platform_env import platform_env
from stand_in_platform import Platform

EMPTY = {"routes": [
    {"method": "GET", "path": "/v2/spot/bids", "responses": [{"json": {"data": [], "next_cursor": None}}]},
    {"method": "GET", "path": "/v2/instance-types", "responses": [{"json": []}]},
    {"method": "GET", "path": "/v2/me/teammates", "responses": [{"json": []}]},
]}
JSON_TYPE = [["content-type", "application/json"]]


def with_bids_route(**fields):
    """EMPTY with the bid listing answered as `fields` (responses, pages,
    endless_pages, give_up_after) tell the stand-in platform."""
    return {"routes": [{"method": "GET", "path": "/v2/spot/bids", **fields}] + EMPTY["routes"][1:]}


def bids_body_error(platform, cause):
    """The message of a transport error in the body of the bid listing's answer."""
    return f'Transport(TransportError {{ kind: Body, url: Some("{platform.url}/v2/spot/bids"), cause: "{cause}" }})'


@pytest.fixture
def proxies():
    servers = [Platform(EMPTY).start() for _ in range(2)]
    try:
        yield servers
    finally:
        for s in servers:
            s.stop()


@pytest.mark.parametrize("variables, used", [
    ({"HTTP_PROXY": 0, "http_proxy": 1}, 0),
    ({"http_proxy": 1}, 1),
    ({"ALL_PROXY": 1, "all_proxy": 0}, 1),
    ({"HTTP_PROXY": 0, "NO_PROXY": "127.0.0.1"}, None),
    ({"HTTPS_PROXY": 0}, None),
])
def test_proxy_variables_upper_case_first(zelk, platform, proxies, variables, used):
    platform.set_scenario(EMPTY)
    env = platform_env(platform)
    for name, value in variables.items():
        env[name] = proxies[value].url if isinstance(value, int) else value
    result = zelk.run("instance", "list", env=env)
    assert result.status == 0, result
    served = [len(p.requests) for p in proxies] + [len(platform.requests)]
    expected = [0, 0, 0]
    expected[2 if used is None else used] = 3
    assert served == expected
    if used is not None:
        assert all(r["target"].startswith(platform.url + "/v2/") for r in proxies[used].requests)


def test_fetches_together_end_at_the_first_failure(zelk, platform):
    scenario = demo_data.scenario()
    scenario["routes"][:0] = [
        {"method": "GET", "path": "/v2/spot/bids", "responses": [{"never": True}]},
        {"method": "GET", "path": "/v2/me/teammates",
         "responses": [{"status": 503, "after_requests": 3, "body": "busy"}]},
    ]
    platform.set_scenario(scenario)
    started = time.monotonic()
    result = zelk.run("instance", "list", env=platform_env(platform),
                      timeout=120)
    assert time.monotonic() - started < 60
    assert result.exception == ("RuntimeError",
                                'ResponseError(ResponseContent { status: 503, content: "busy", entity: None })')


def test_pages_reuse_the_connections_of_the_fetches_and_every_page_reaches_the_table(zelk, platform):
    # The demo bids spread over three pages, each later page holding bids
    # that must be shown: the whole table proves no page was dropped.
    data = demo_data.account()
    served = demo_data.served(data["bids"])
    scenario = demo_data.scenario_from(data)
    scenario["routes"].insert(0, {"method": "GET", "path": "/v2/spot/bids", "pages": {
        "": {"json": {"data": served[:2], "next_cursor": "c2"}, "after_requests": 3},
        '"c2"': {"json": {"data": served[2:4], "next_cursor": "c3"}},
        '"c3"': {"json": {"data": served[4:], "next_cursor": None}},
    }})
    platform.set_scenario(scenario)
    result = zelk.run("instance", "list", env=platform_env(platform))
    assert result.status == 0, result
    assert result.out == ACTIVE_TABLE
    assert len(platform.requests) == 5
    assert platform.connections == 3  # one per request in flight, the later pages on kept connections


@pytest.mark.parametrize("suffix", ["/", "//"])
def test_trailing_slashes_of_the_base_url_are_dropped(zelk, platform, suffix):
    platform.set_scenario(EMPTY)
    result = zelk.run("instance", "list", env=platform_env(platform.url + suffix))
    assert result.status == 0, result
    targets = sorted(r["target"].split("?")[0] for r in platform.requests)
    assert targets == ["/v2/instance-types", "/v2/me/teammates", "/v2/spot/bids"]


def list_in_address_space(zelk, platform, limit):
    """Runs `instance list` in a process whose address space is capped at
    `limit` bytes; gives the outcome ({"status": ...} or {"exception": ...})
    and the finished process."""
    code = (
        "import json, resource, _zelk\n"
        f"resource.setrlimit(resource.RLIMIT_AS, ({limit}, {limit}))\n"
        "try:\n"
        "    print(json.dumps({'status': _zelk.run(['zelk', 'instance', 'list'])}))\n"
        "except BaseException as exc:\n"
        "    print(json.dumps({'exception': [type(exc).__name__, str(exc)]}))\n"
    )
    done = zelk.python(code, env=platform_env(platform), timeout=120)
    return json.loads(done.stdout.decode().splitlines()[-1]), done


def test_an_endless_body_ends_in_a_transport_error_in_bounded_memory(zelk, platform):
    # With the address space capped at 1 GiB, a body that grew without a
    # limit would end in an allocation failure (an internal error); the
    # 256 MiB limit ends it first, as an ordinary transport error.
    platform.set_scenario(with_bids_route(responses=[{"endless": True}]))
    outcome, done = list_in_address_space(zelk, platform, 1 << 30)
    assert outcome == {"exception": [
        "RuntimeError", bids_body_error(platform, "response body larger than 256 MiB")]}, done


@pytest.mark.parametrize("key, url", [
    ("top-secret\n", None),
    ("top-secret", "http://someone:hunter2@127.0.0.1:1"),
    ("top-secret", "someone:hunter2@127.0.0.1:1"),
    ("top-secret", "http://someone:hunter2/x@127.0.0.1:1"),
])
def test_failures_show_neither_key_nor_password(zelk, platform, key, url):
    env = platform_env(url or platform, key=key)
    result = zelk.run("instance", "list", env=env)
    assert result.exception is not None and result.exception[1].startswith("Transport("), result
    text = result.exception[1] + result.out + result.err
    assert "top-secret" not in text and "hunter2" not in text
    assert platform.requests == []


@pytest.mark.parametrize("status", [401, 200])
@pytest.mark.parametrize("echo", ["sk-AB/CD", r"sk-AB\/CD", r"\u0073\u006b\u002d\u0041\u0042\u002f\u0043\u0044"])
def test_key_echoes_never_show_the_key(zelk, platform, status, echo):
    # An error status shows the body; a success whose body does not decode
    # shows the reader's message, which quotes the string it found.
    platform.set_scenario(with_bids_route(responses=[{"status": status, "headers": JSON_TYPE, "body": f'"{echo}"'}]))
    result = zelk.run("instance", "list", env=platform_env(platform, key="sk-AB/CD"))
    assert result.exception is not None and "[REDACTED]" in result.exception[1], result
    text = result.exception[1] + result.out + result.err
    assert not [trace for trace in ("AB/CD", r"AB\/CD", "u0041") if trace in text], text


PROXY_TRACES = ("PROXYPW", "PROXY/PW", "PROXY%40PW", "PROXY@PW", "someone", "some%20one", "some one")


@pytest.mark.parametrize("variable, url", [
    ("HTTP_PROXY", "http://127.0.0.1:9"),
    ("https_proxy", "https://127.0.0.1:9"),
    ("all_proxy", "http://127.0.0.1:9"),
])
@pytest.mark.parametrize("proxy", [
    "foo://someone:PROXYPW@127.0.0.1:1",           # unsupported scheme, quoted whole by curl
    "http://someone:PROXYPW@[::1",                # malformed
    "http://someone:PROXYPW@",                    # no host
    "http://some%20one:PROXY%40PW@127.0.0.1:99999",  # port out of range, encoded credentials
    "http://someone:PROXY/PW@127.0.0.1:1",        # a slash in the password
    "someone:PROXYPW@:1",                         # no scheme, no host
    "socks5h://someone:PROXYPW@127.0.0.1:1",      # refused
])
def test_proxy_credentials_never_show(zelk, variable, url, proxy):
    result = zelk.run("instance", "list", env=platform_env(url, **{variable: proxy}))
    assert result.exception is not None and result.exception[1].startswith("Transport("), result
    text = result.exception[1] + result.out + result.err
    assert not [trace for trace in PROXY_TRACES if trace in text], text


def test_an_unusable_proxy_is_named_without_its_credentials(zelk):
    env = platform_env("http://127.0.0.1:9", HTTP_PROXY="foo://someone:PROXYPW@127.0.0.1:1")
    result = zelk.run("instance", "list", env=env)
    assert result.exception[1].endswith('cause: "Unsupported proxy scheme for \'foo://127.0.0.1:1\'" })'), result


def test_a_proxy_echoing_its_credentials_in_a_407_body(zelk, platform):
    token = base64.b64encode(b"someone:PROXYPW???").decode()
    escaped = "".join(f"\\u{ord(c):04x}" for c in token)
    # Written by hand: the echo's escapes must stay single in the body.
    body = ('{"got": "Proxy-Authorization: Basic ' + token + '", "json": "' + token.replace("/", "\\/") +
            '", "escaped": "' + escaped + '", "user": "someone", "password": "PROXYPW???"}')
    platform.set_scenario({"default": {"status": 407, "headers": JSON_TYPE, "body": body}})
    proxy = platform.url.replace("http://", "http://someone:PROXYPW%3F%3F%3F@")
    result = zelk.run("instance", "list", env=platform_env("http://127.0.0.9:9", HTTP_PROXY=proxy))
    sent = {name.lower(): value for name, value in platform.requests[0]["headers"]}
    assert sent["proxy-authorization"] == f"Basic {token}"
    assert "/" in token and result.exception[1].startswith("ResponseError(ResponseContent { status: 407"), result
    text = result.exception[1] + result.out + result.err
    assert not [trace for trace in (token, token[:-4], "someone", "PROXYPW") if trace in text], text
    assert text.count("[REDACTED]") >= 5, text


@pytest.mark.parametrize("number, status", SIGNAL_STATUSES)
def test_signal_ends_a_run_waiting_on_a_later_page(zelk, platform, number, status):
    # The other fetches in flight together are done; the bid listing waits for ever on
    # its second page.
    platform.set_scenario(with_bids_route(pages={
        "": {"json": {"data": [], "next_cursor": "c2"}},
        '"c2"': {"never": True},
    }))
    with zelk.start("instance", "list", env=platform_env(platform)) as run:
        deadline = time.monotonic() + 30
        while len(platform.requests) < 4 and time.monotonic() < deadline:
            time.sleep(0.02)
        assert len(platform.requests) == 4
        run.send_signal(number)
        result = run.finish()
    assert not result.returned and result.returncode == status
    assert RESTORE not in result.stdout, result.stdout


ECHOED_KEY = "sk-LIVE-0123456789abcdef"
KEY_TRACES = ("LIVE", "0123456789", "sk-L", r"\u{73}k-", "abcdef")
DEBUG_ESCAPE = re.compile(r'\\(u\{[0-9a-f]+\}|.)')
CUT = re.compile(r'"\.\.\. \((\d+) more bytes\)')


def debug_unquote(text):
    def one(match):
        code = match.group(1)
        if code.startswith("u{"):
            return chr(int(code[2:-1], 16))
        return {"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(code, code)
    return DEBUG_ESCAPE.sub(one, text)


def huge_json_string():
    # About 16 MiB once each control character is written as \u0001.
    return ECHOED_KEY + "\x01" * ((16 << 20) // 6)


@pytest.mark.parametrize("case", ["control bytes", "JSON error body", "undecodable success"])
def test_a_huge_body_is_cut_in_the_message_and_the_key_stays_hidden(zelk, platform, case):
    # The key is echoed at the start and again at the point where the
    # message cuts the body; every shown part stays escaped and redacted.
    if case == "control bytes":
        body = ECHOED_KEY + "\x01" * 13_100 + ECHOED_KEY + "\x01" * (16 << 20)
        response = {"status": 502, "body_latin1": body}
        prefix = 'ResponseError(ResponseContent { status: 502, content: "'
    elif case == "JSON error body":
        body = json.dumps({"detail": huge_json_string()})
        response = {"status": 500, "headers": JSON_TYPE, "body": body}
        prefix = 'ResponseError(ResponseContent { status: 500, content: "'
    else:
        body = json.dumps({"data": huge_json_string(), "next_cursor": None})
        response = {"status": 200, "headers": JSON_TYPE, "body": body}
        prefix = 'Decode(DecodeError { message: "invalid type: string '
    platform.set_scenario(with_bids_route(responses=[response]))
    result = zelk.run("instance", "list", env=platform_env(platform, key=ECHOED_KEY))
    assert result.exception is not None and result.exception[0] == "RuntimeError", result.err
    message = result.exception[1]
    assert message.startswith(prefix), message[:200]
    assert len(message) < 256 << 10
    assert not [trace for trace in KEY_TRACES if trace in message + result.out + result.err]
    cut = CUT.search(message)
    assert cut is not None, message[-300:]
    if case != "undecodable success":
        # What is shown and what is counted make up the whole body (with the
        # key redacted).
        content = body.replace(ECHOED_KEY, "[REDACTED]")
        shown = debug_unquote(message[len(prefix):cut.start()])
        assert content.startswith(shown)
        assert len(shown.encode()) + int(cut.group(1)) == len(content.encode())
    if case == "JSON error body":
        assert message.endswith(" more bytes)) })"), message[-300:]
        assert 'entity: Some(UnknownValue(Object {"detail": String("[REDACTED]\\u{1}\\u{1}' in message


def test_a_listing_that_never_ends_stops_at_the_page_limit(zelk, platform):
    # Every page hands out a cursor never sent before: the listing is
    # followed for 10,000 pages and then ends with an error. (The stand-in
    # gives up one page later, so a listing that does not stop fails at
    # once.)
    platform.set_scenario(with_bids_route(endless_pages=[], give_up_after=10_001))
    result = zelk.run("instance", "list", env=platform_env(platform),
                      timeout=120)
    assert result.exception == (
        "RuntimeError", "Paged listing GET /v2/spot/bids stopped after 10000 pages: the platform kept sending a "
                        "cursor for a further page"), result
    assert len([r for r in platform.requests if r["target"].startswith("/v2/spot/bids")]) == 10_000


def test_running_out_of_memory_ends_the_run_with_a_runtime_error(zelk, platform):
    # Pages of large bids, each with a fresh cursor, under an address space
    # of 256 MiB: memory runs out long before the page limit, and the run
    # ends with an ordinary error instead of an internal one.
    data = demo_data.account()
    big = demo_data.served(data["bids"])[0]
    big["name"] = "n" * (256 << 10)
    # The stand-in gives up once its pages come to four times that space.
    platform.set_scenario(with_bids_route(endless_pages=[big] * 16, give_up_after=256))
    outcome, done = list_in_address_space(zelk, platform, 256 << 20)
    assert outcome == {"exception": [
        "RuntimeError", "out of memory: the command was stopped when it could not get more memory"]}, done


def test_a_listing_whose_pages_come_to_more_than_one_body_stops_in_bounded_memory(zelk, platform):
    # Pages of 4 MiB, each with a fresh cursor, under an address space of
    # 1 GiB: kept one after the other they would exhaust it long before the
    # page limit. The listing stops once its bodies pass 256 MiB together,
    # with an error that names it.
    data = demo_data.account()
    big = demo_data.served(data["bids"])[0]
    big["name"] = "n" * (4 << 20)
    received, pages = 0, 0
    while received <= 256 << 20:
        pages += 1
        received += len(json.dumps({"data": [big], "next_cursor": f"page-{pages}"}, separators=(",", ":")))
    # The stand-in gives up one page past the stop.
    platform.set_scenario(with_bids_route(endless_pages=[big], give_up_after=pages + 1))
    outcome, done = list_in_address_space(zelk, platform, 1 << 30)
    assert outcome == {"exception": [
        "RuntimeError", f"Paged listing GET /v2/spot/bids stopped after {pages} pages: their bodies came to more "
                        "than 256 MiB together"]}, done
    assert len([r for r in platform.requests if r["target"].startswith("/v2/spot/bids")]) == pages


def test_a_page_that_decodes_to_more_than_one_body_ends_in_a_transport_error_in_bounded_memory(zelk, platform):
    # One page of 64 MiB, far under the body limit, whose bid lists empty
    # strings: each is 3 bytes of JSON and a 32-byte string once decoded, so
    # decoded whole it would take about 1.2 GB and end in an allocation
    # failure under an address space of 1 GiB. The decoding stops once what
    # it built passes 256 MiB, with an error that names the response.
    bid = demo_data.served(demo_data.account()["bids"])[0]
    bid["instances"] = ["@"]
    text = json.dumps({"data": [bid], "next_cursor": None}, separators=(",", ":"))
    count = (64 << 20) // 3
    body = text.replace('["@"]', "[" + ",".join(['""'] * count) + "]")
    platform.set_scenario(with_bids_route(responses=[{"status": 200, "headers": JSON_TYPE, "body": body}]))
    outcome, done = list_in_address_space(zelk, platform, 1 << 30)
    assert outcome == {"exception": [
        "RuntimeError", bids_body_error(platform, "decoded response body larger than 256 MiB")]}, done


def bids_answer_with_headers(lines):
    """A whole answer of an empty bid page, with these header lines."""
    body = '{"data":[],"next_cursor":null}'
    return ("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" f"Content-Length: {len(body)}\r\n"
            + "".join(lines) + "\r\n" + body)


@pytest.mark.parametrize("lines", [
    ["X-Long: " + "l" * (100 << 10) + "\r\n"],
    [f"X-Header-{i}: " + "h" * 1000 + "\r\n" for i in range(120)],
], ids=["one long line", "many lines"])
def test_response_headers_past_the_limit_end_in_a_transport_error(zelk, platform, lines):
    platform.set_scenario(with_bids_route(responses=[{"raw": bids_answer_with_headers(lines)}]))
    result = zelk.run("instance", "list", env=platform_env(platform))
    assert result.exception == (
        "RuntimeError", bids_body_error(platform, "response headers larger than 100 KiB")), result


def test_a_platform_that_never_answers_the_handshake_ends_at_the_connect_time_out(zelk):
    # A port that takes the connection and never reads: the TLS handshake,
    # part of connecting, never ends. The run ends after the 30 s of the
    # connect time-out instead of waiting for ever.
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    try:
        authority = "127.0.0.1:%d" % listener.getsockname()[1]
        result = zelk.run("instance", "list", env=platform_env("https://" + authority),
                          timeout=120)
    finally:
        listener.close()
    assert result.exception is not None and result.exception[0] == "RuntimeError", result
    assert result.exception[1].startswith('Transport(TransportError { kind: Connect, url: Some("https://' + authority)
    assert result.exception[1].endswith(f'cause: "connect time-out: no connection to {authority} within 30 s" }})')
    assert result.out == "Fetching bids...\n"
