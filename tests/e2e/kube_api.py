"""A stand-in Kubernetes API server for the real kubectl: HTTPS on
127.0.0.1 (port 0) with a server certificate of a test authority, that
answers GET /version like a cluster does once the client has shown one of
the accepted credentials, a bearer token or a client certificate of the
test authority with a given common name, and 401 Unauthorized otherwise.

    with KubeApi(server_pair, ca_cert, token="t", client_name="admin") as api:
        api.url          # "https://127.0.0.1:PORT"
        api.requests     # [{"method", "path", "authorized"}, ...]
"""

from __future__ import annotations

import http.server
import json
import socketserver
import ssl
import threading

VERSION = {"major": "1", "minor": "30", "gitVersion": "v1.30.0", "gitCommit": "0" * 40, "gitTreeState": "clean",
           "buildDate": "2024-01-01T00:00:00Z", "goVersion": "go1.22.0", "compiler": "gc",
           "platform": "linux/amd64"}


def _status(code: int, reason: str, message: str) -> dict:
    return {"kind": "Status", "apiVersion": "v1", "metadata": {}, "status": "Failure", "message": message,
            "reason": reason, "code": code}


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server: "_Server"

    def setup(self):
        # On this connection's own thread: a refused handshake holds up no
        # other connection.
        self.request.do_handshake()
        super().setup()

    def log_message(self, format, *args):  # keep test output quiet
        pass

    def _authorized(self) -> bool:
        owner = self.server.owner
        header = self.headers.get("authorization") or ""
        if owner.token is not None and header == f"Bearer {owner.token}":
            return True
        if owner.client_name is not None:
            peer = self.request.getpeercert() or {}
            names = [value for rdn in peer.get("subject", ()) for key, value in rdn if key == "commonName"]
            return names == [owner.client_name]
        return False

    def do_GET(self):
        authorized = self._authorized()
        path = self.path.partition("?")[0]
        self.server.owner._record({"method": "GET", "path": path, "authorized": authorized})
        if not authorized:
            self._answer(401, _status(401, "Unauthorized", "Unauthorized"))
        elif path == "/version":
            self._answer(200, VERSION)
        else:
            self._answer(404, _status(404, "NotFound", "the server could not find the requested resource"))

    def _answer(self, code: int, document: dict):
        body = json.dumps(document).encode()
        self.send_response(code)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    # Fetches in flight together open several connections; the default backlog of
    # five drops some of them on a busy machine, which reads as a reset.
    request_queue_size = 128

    def handle_error(self, request, client_address):
        # Refused handshakes are part of the tests.
        pass


class KubeApi:
    def __init__(self, server_pair, client_ca, token: str | None = None, client_name: str | None = None):
        self.token = token
        self.client_name = client_name
        self.requests: list[dict] = []
        self._lock = threading.Lock()
        self._context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._context.load_cert_chain(str(server_pair.cert), str(server_pair.key))
        # A client certificate is asked for, not required: a token alone
        # is a credential too.
        self._context.load_verify_locations(str(client_ca))
        self._context.verify_mode = ssl.CERT_OPTIONAL
        self._server = None

    def _record(self, record: dict) -> None:
        with self._lock:
            self.requests.append(record)

    @property
    def port(self) -> int:
        return self._server.server_address[1]

    @property
    def url(self) -> str:
        return f"https://127.0.0.1:{self.port}"

    def start(self) -> "KubeApi":
        self._server = _Server(("127.0.0.1", 0), _Handler)
        self._server.socket = self._context.wrap_socket(self._server.socket, server_side=True,
                                                        do_handshake_on_connect=False)
        # As in the platform stand-in: a vanished connection must not block stop.
        self._server.socket.setblocking(False)
        self._server.owner = self
        threading.Thread(target=self._server.serve_forever, kwargs={"poll_interval": 0.01}, daemon=True).start()
        return self

    def stop(self) -> None:
        if self._server:
            self._server.shutdown()
            self._server.server_close()
            self._server = None

    def __enter__(self) -> "KubeApi":
        return self.start()

    def __exit__(self, *exc) -> None:
        self.stop()
