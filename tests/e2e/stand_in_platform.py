"""A stand-in for the Quorvan platform API, for tests and the demo.

A threaded HTTP/1.1 server on 127.0.0.1 (port 0) that answers from a
scenario and records every request it sees.

Scenario (a dict, or a JSON file):

    {"routes": [
        {"method": "GET", "path": "/v2/projects",
         "query": "project=p1",            # optional: raw query must match
         "with_parameter": "name",         # or: any query carrying this
                                           #   parameter (a "query" route
                                           #   of the same path wins)
         "responses": [RESPONSE, ...],     # served in turn, the last repeats
         "pages": {"": RESPONSE,           # or: by next_cursor (form-decoded
                   "\"c2\"": RESPONSE},    #   raw value, "" when absent)
         "endless_pages": [ITEM, ...],     # or: pages of these items, each
                                           #   with a cursor never sent before
         "give_up_after": 4,               #   with endless_pages, optional:
                                           #   later requests get a 500, so
                                           #   a client that never stops
                                           #   fails at once
         "listing": [ITEM, ...]}],         # or: these items listed as the
                                           #   platform lists (below)
     "default": RESPONSE}                  # when no route matches (404)

RESPONSE:
    {"status": 200,
     "headers": [["content-type", "application/json"]],   # sent as given
     "json": ...,            # body: compact JSON of this value, or
     "body": "text",         # body: UTF-8 text, or
     "body_latin1": "...",   # body: exact bytes (each char one byte)
     "raw": "...",           # the whole answer, exact bytes; then close
     "delay": 0.1,           # seconds before answering
     "after_requests": 3,    # held until the server has seen 3 requests
                             #   (this one among them; at most a minute),
                             #   so that an answer waits for others to be
                             #   sent instead of for a time
     "never": true,          # never answer (held until the server stops)
     "close": true,          # close the connection after answering
     "endless": true,        # a chunked body that never ends ("[" and
                             #   spaces) until the client goes away
     "truncate": 10,         # announce 10 more body bytes than sent, close
     "drip": {"parts": 6, "interval": 0.5}}  # the body in parts, a pause
                                              #   before each

A "listing" route narrows and pages its items by the request's query, as
the platform's list endpoints do: "status" (a JSON string, as zelk sends
it) keeps the items whose "status" is that text exactly, "limit" (a
positive decimal) puts at most that many of them on a page, and the page's
"next_cursor" names where the next page starts (null on the last one); a
request carries that cursor back as its JSON text. Without a limit every
item is on one page. A value it cannot read is answered 422, as the
platform answers a query it refuses. Other query parameters are ignored.

A "json" body gets "content-type: application/json" unless "headers" is
given.  Content-Length is always added unless a header already sets it.

With `tls=(certificate_file, key_file)` it speaks HTTPS instead, and its
url starts with "https://".

Requests whose target is in absolute form ("http://host/path") are served
the same way and recorded with that target, so a server can stand in for
an HTTP proxy.

Tests get a started one from the `platform` fixture (conftest.py) or
start `Platform` themselves.  From other programs:

    python3 stand_in_platform.py --scenario s.json --port-file p [--record-file r]

writes the port to p once listening and appends one JSON line per request
to r before answering it; it serves until killed.

Each recorded request names the route that answered it ("route": its index
in the scenario's routes, null for the default), so a test can tell which
declared routes were never asked for by the server's own matching rule.
"""

from __future__ import annotations

import argparse
import base64
import http.server
import itertools
import json
import os
import re
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

_JSON_TYPE = [["content-type", "application/json"]]

# How often the serving loop looks for a stop request: stop() waits up to
# this long, once per test.
_POLL_INTERVAL = 0.01


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server: "_Server"

    def setup(self):
        if isinstance(self.request, ssl.SSLSocket):
            # On this connection's own thread, so a client that refuses
            # the certificate holds up no other connection.
            self.request.do_handshake()
        super().setup()
        self.connection_id = self.server.owner._new_connection()

    def log_message(self, format, *args):  # keep test output quiet
        pass

    def _serve(self):
        length = int(self.headers.get("content-length") or 0)
        body = self.rfile.read(length) if length else b""
        owner = self.server.owner
        # The request line as sent: the server itself folds a leading "//".
        parts = self.requestline.split(" ")
        target = parts[1] if len(parts) >= 2 else self.path
        route, response = owner._choose(self.command, target)
        record = {
            "method": self.command,
            "target": target,
            "headers": [[k, v] for k, v in self.headers.raw_items()],
            "body": body.decode("utf-8", "replace"),
            "connection": self.connection_id,
            "route": route,
        }
        owner._record(record)
        self._answer(response)

    do_GET = do_POST = do_DELETE = do_PUT = do_PATCH = do_HEAD = _serve

    def _answer(self, r):
        owner = self.server.owner
        if r.get("after_requests"):
            with owner._seen:
                owner._seen.wait_for(lambda: owner._stopping.is_set() or len(owner.requests) >= r["after_requests"],
                                     timeout=60)
            if owner._stopping.is_set():
                self.close_connection = True
                return
        if r.get("delay"):
            if owner._stopping.wait(float(r["delay"])):
                self.close_connection = True
                return
        if r.get("never"):
            owner._stopping.wait()
            self.close_connection = True
            return
        if r.get("endless"):
            self._stream_endlessly(int(r.get("status", 200)), r.get("headers", _JSON_TYPE))
            return
        if "raw" in r:
            self.wfile.write(r["raw"].encode("latin-1"))
            self.wfile.flush()
            self.close_connection = True
            return
        if "json" in r:
            payload = json.dumps(r["json"], separators=(",", ":")).encode()
            headers = r.get("headers", _JSON_TYPE)
        elif "body_latin1" in r:
            payload = r["body_latin1"].encode("latin-1")
            headers = r.get("headers", [])
        elif "body_b64" in r:
            payload = base64.b64decode(r["body_b64"])
            headers = r.get("headers", [])
        else:
            payload = r.get("body", "").encode()
            headers = r.get("headers", [])
        if isinstance(headers, dict):
            headers = list(headers.items())
        status = int(r.get("status", 200))
        head = [f"HTTP/1.1 {status} {_reason(status)}\r\n".encode()]
        has_length = False
        for name, value in headers:
            if name.lower() == "content-length":
                has_length = True
            head.append(name.encode("latin-1") + b": " + value.encode("latin-1") + b"\r\n")
        extra = int(r.get("truncate", 0))
        if not has_length:
            head.append(f"Content-Length: {len(payload) + extra}\r\n".encode())
        close = bool(r.get("close")) or extra > 0
        if close:
            head.append(b"Connection: close\r\n")
        head.append(b"\r\n")
        drip = r.get("drip")
        if drip:
            self.wfile.write(b"".join(head))
            self.wfile.flush()
            size = max(1, -(-len(payload) // int(drip["parts"])))
            for start in range(0, len(payload), size):
                if owner._stopping.wait(float(drip["interval"])):
                    break
                self.wfile.write(payload[start:start + size])
                self.wfile.flush()
        else:
            self.wfile.write(b"".join(head) + payload)
            self.wfile.flush()
        if close:
            self.close_connection = True

    def _stream_endlessly(self, status, headers):
        head = [f"HTTP/1.1 {status} {_reason(status)}\r\n".encode()]
        head += [n.encode("latin-1") + b": " + v.encode("latin-1") + b"\r\n" for n, v in headers]
        head.append(b"Transfer-Encoding: chunked\r\n\r\n")
        chunk = b" " * (1 << 16)
        framed = b"%x\r\n" % len(chunk) + chunk + b"\r\n"
        self.close_connection = True
        try:
            self.wfile.write(b"".join(head) + b"1\r\n[\r\n")
            while not self.server.owner._stopping.is_set():
                self.wfile.write(framed)
        except OSError:
            pass  # the client went away


def _matches(route, method, path, query, parameters) -> bool:
    if route.get("method", "GET") != method or route.get("path") != path:
        return False
    if "query" in route:
        return route["query"] == query
    if "with_parameter" in route:
        return route["with_parameter"] in parameters
    return True


def _invalid_query(parameter, message, kind):
    return {"status": 422, "json": {"detail": [{"loc": ["query", parameter], "msg": message, "type": kind}]}}


def _json_string(text):
    """The string whose JSON text `text` is; None when it is no such text."""
    try:
        value = json.loads(text)
    except ValueError:
        return None
    return value if isinstance(value, str) else None


def _count(text):
    """The number that `text` writes in ASCII decimal digits; None for any other text."""
    return int(text) if re.fullmatch("[0-9]+", text) else None


def _listing_page(items, query):
    """The page of a "listing" route's `items` that `query` asks for."""
    values = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
    if "status" in values:
        status = _json_string(values["status"])
        if status is None:
            return _invalid_query("status", "Invalid JSON string", "json_invalid")
        items = [item for item in items if item.get("status") == status]
    start = 0
    if "next_cursor" in values:
        cursor = _json_string(values["next_cursor"])
        start = _count(cursor or "")
        if start is None or start > len(items):
            return _invalid_query("next_cursor", "Invalid cursor", "value_error")
    end = len(items)
    if "limit" in values:
        limit = _count(values["limit"])
        if not limit:
            return _invalid_query("limit", "Input should be greater than 0", "greater_than")
        end = min(end, start + limit)
    return {"status": 200, "json": {"data": items[start:end], "next_cursor": str(end) if end < len(items) else None}}


def _reason(status):
    try:
        return http.HTTPStatus(status).phrase
    except ValueError:
        return "Other"


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    # Fetches in flight together open several connections; the default backlog of
    # five drops some of them on a busy machine, which reads as a reset.
    request_queue_size = 128
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A refused handshake or a client gone mid-answer is part of what
        # the tests do; keep their output quiet.
        pass


class Platform:
    """The stand-in server.  Use as a context manager or start()/stop()."""

    def __init__(self, scenario=None, record_file=None, tls=None):
        self._tls = tls
        self._lock = threading.Lock()
        # Told of every recorded request, and of the stop.
        self._seen = threading.Condition(self._lock)
        self._stopping = threading.Event()
        self._connections = itertools.count(1)
        self._record_file = record_file
        self.requests = []
        self.connections = 0
        self._counters = {}
        self.set_scenario(scenario or {})
        self._server = None
        self._thread = None

    # scenario -----------------------------------------------------------
    def set_scenario(self, scenario):
        # A lone route or response may stand where a list of one belongs.
        routes = scenario.get("routes")
        if isinstance(routes, dict):
            scenario["routes"] = routes = [routes]
        for route in routes or []:
            if isinstance(route.get("responses"), dict):
                route["responses"] = [route["responses"]]
        with self._lock:
            self._scenario = scenario
            self._counters = {}

    def route(self, method, path, *responses, query=None, pages=None):
        """Adds a route; returns self so calls can be chained."""
        entry = {"method": method, "path": path}
        if query is not None:
            entry["query"] = query
        if pages is not None:
            entry["pages"] = pages
        else:
            entry["responses"] = list(responses)
        with self._lock:
            self._scenario.setdefault("routes", []).append(entry)
        return self

    def _choose(self, method, target):
        """The index of the route that answers (None for the default) and its response."""
        if target.startswith("/"):
            path, _, query = target.partition("?")
        else:  # absolute form, as sent to a proxy
            parsed = urllib.parse.urlsplit(target)
            path, query = parsed.path, parsed.query
        with self._lock:
            routes = self._scenario.get("routes", [])
            parameters = {key for key, _ in urllib.parse.parse_qsl(query, keep_blank_values=True)}
            candidates = [(i, r) for i, r in enumerate(routes) if _matches(r, method, path, query, parameters)]
            # A route naming its query wins over one naming a parameter, and
            # that over one naming neither.
            candidates.sort(key=lambda c: ("query" not in c[1], "with_parameter" not in c[1]))
            if not candidates:
                return None, self._scenario.get("default", {"status": 404, "json": {"detail": "Not Found"}})
            index, route = candidates[0]
            if "pages" in route:
                cursor = ""
                for key, value in urllib.parse.parse_qsl(query, keep_blank_values=True):
                    if key == "next_cursor":
                        cursor = value
                        break
                pages = route["pages"]
                return index, pages.get(cursor, {"status": 404, "json": {"detail": f"no page {cursor}"}})
            if "listing" in route:
                return index, _listing_page(route["listing"], query)
            if "endless_pages" in route:
                n = self._counters.get(index, 0) + 1
                self._counters[index] = n
                if n > route.get("give_up_after", n):
                    return index, {"status": 500, "body": f"the stand-in gave up after {route['give_up_after']} pages"}
                return index, {"json": {"data": route["endless_pages"], "next_cursor": f"page-{n}"}}
            responses = route.get("responses") or [{"status": 200, "json": []}]
            n = self._counters.get(index, 0)
            self._counters[index] = n + 1
            return index, responses[min(n, len(responses) - 1)]

    # recording ----------------------------------------------------------
    def _new_connection(self):
        with self._lock:
            self.connections += 1
            return next(self._connections)

    def _record(self, record):
        with self._lock:
            self.requests.append(record)
            self._seen.notify_all()
            if self._record_file:
                with open(self._record_file, "a", encoding="utf-8") as f:
                    f.write(json.dumps(record) + "\n")

    # lifecycle ----------------------------------------------------------
    @property
    def port(self):
        return self._server.server_address[1]

    @property
    def url(self):
        scheme = "https" if self._tls else "http"
        return f"{scheme}://127.0.0.1:{self.port}"

    def start(self):
        self._server = _Server(("127.0.0.1", 0), _Handler)
        if self._tls:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*self._tls)
            self._server.socket = context.wrap_socket(self._server.socket, server_side=True,
                                                      do_handshake_on_connect=False)
        # A connection that goes away between the readiness check and accept
        # must not leave accept (and so stop) waiting for the next client.
        self._server.socket.setblocking(False)
        self._server.owner = self
        self._thread = threading.Thread(target=self._server.serve_forever,
                                        kwargs={"poll_interval": _POLL_INTERVAL}, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._stopping.set()
        with self._seen:
            self._seen.notify_all()
        if self._server:
            self._server.shutdown()
            self._server.server_close()
            self._server = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def _main(argv):
    parser = argparse.ArgumentParser(description="stand-in platform server")
    parser.add_argument("--scenario", help="scenario JSON file")
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--record-file")
    args = parser.parse_args(argv)
    scenario = {}
    if args.scenario:
        with open(args.scenario, encoding="utf-8") as f:
            scenario = json.load(f)
    server = Platform(scenario, record_file=args.record_file).start()
    tmp = args.port_file + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(str(server.port))
    os.replace(tmp, args.port_file)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        pass
    finally:
        server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(_main(sys.argv[1:]))
