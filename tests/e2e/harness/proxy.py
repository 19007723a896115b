"""An HTTP proxy on loopback that records everything the program asks for.

The program's web views are pointed at it through http_proxy/https_proxy, so
no request leaves the machine: plain HTTP is answered with whatever the test
chose, CONNECT (TLS tunnels) is recorded and refused.

Pages can talk back through http://report.test/<anything>: such requests are
recorded like all others and answered 204, which lets a test page send beacons
or announce events without a real server.
"""

import html
import re
import json
import threading
import time
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit, parse_qs

REPORT_HOST = "report.test"


@dataclass
class Request:
    seq: int                 # order of arrival, from 0
    time: float              # time.monotonic() when the request line was read
    wall: float              # time.time() at the same moment
    method: str
    target: str              # request target exactly as received
    url: str                 # absolute URL (target, or rebuilt from Host)
    headers: list            # [(name, value)] in the order received
    body: bytes = b""

    @property
    def host(self):
        return (urlsplit(self.url).hostname or "").lower()

    @property
    def port(self):
        return urlsplit(self.url).port

    @property
    def path(self):
        return urlsplit(self.url).path or "/"

    @property
    def query(self):
        return parse_qs(urlsplit(self.url).query)

    def header(self, name, default=None):
        name = name.lower()
        for k, v in self.headers:
            if k.lower() == name:
                return v
        return default

    def as_dict(self):
        return {
            "seq": self.seq, "time": self.time, "wall": self.wall,
            "method": self.method, "target": self.target, "url": self.url,
            "headers": self.headers,
            "body": self.body.decode("utf-8", errors="replace"),
        }


@dataclass
class Response:
    status: int = 200
    body: bytes = b""
    content_type: str = "text/html; charset=utf-8"
    headers: dict = field(default_factory=dict)
    delay: float = 0.0       # seconds to wait before answering
    # With a body of pieces (an iterable): the Content-Length sent. None announces no length:
    # the pieces go in chunked transfer coding, or, with until_close, as they are, and the
    # body ends when the connection closes.
    length: int = None
    until_close: bool = False

    @classmethod
    def html(cls, text, status=200, **kw):
        return cls(status=status, body=text.encode("utf-8"), **kw)


_RANGE = re.compile(r"^\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*$")


def ranged_response(data, req, content_type, headers=None):
    """`data` whole (200), or the one byte range the request asks for (206),
    as a media element asks for it; 416 for a range past the end."""
    common = {"Accept-Ranges": "bytes", **(headers or {})}
    m = _RANGE.match(req.header("Range") or "")
    size = len(data)
    if not m or not (m.group(1) or m.group(2)):
        # No range, several ranges, or a unit we do not know: the whole body is allowed.
        return Response(status=200, body=data, content_type=content_type, headers=common)
    if m.group(1):
        first = int(m.group(1))
        last = min(int(m.group(2)) if m.group(2) else size - 1, size - 1)
    else:   # the last N bytes
        first, last = max(0, size - int(m.group(2))), size - 1
    if first >= size or first > last:
        return Response(status=416, body=b"", content_type=content_type,
                        headers={**common, "Content-Range": f"bytes */{size}"})
    return Response(status=206, body=data[first:last + 1], content_type=content_type,
                    headers={**common, "Content-Range": f"bytes {first}-{last}/{size}"})


def default_page(req):
    host = html.escape(req.host or "?")
    path = html.escape(req.path)
    return Response.html(
        f"<!DOCTYPE html><html><head><meta charset='utf-8'><title>{host}</title></head>"
        f"<body><h1>{host}</h1><p>{path}</p></body></html>")


_REPORTER = """<script>
(function () {
  var host = location.host;
  function report(ev, value) {
    var img = new Image();
    img.src = "http://report.test/event?host=" + encodeURIComponent(host) +
      "&ev=" + encodeURIComponent(ev) + "&v=" + encodeURIComponent(String(value)) +
      "&t=" + Date.now();
  }
  addEventListener("focus", function () { report("focus", true); });
  addEventListener("blur", function () { report("focus", false); });
  addEventListener("keydown", function (e) { report("keydown", e.key); });
  document.addEventListener("visibilitychange", function () {
    report("visibility", document.visibilityState);
  });
  addEventListener("load", function () {
    report("load", location.href);
    report("focus", document.hasFocus());
  });
})();
</script>"""


def reporting_page(req):
    """A page titled after its host that reports load, focus changes, key
    presses and visibility changes to the report host (see page_events)."""
    if req.method != "GET":
        return None
    host = html.escape(req.host or "?")
    return Response.html(
        f"<!DOCTYPE html><html><head><meta charset='utf-8'><title>{host}</title>{_REPORTER}"
        f"</head><body><h1>{host}</h1><p>{html.escape(req.path)}</p></body></html>")


class RecordingProxy:
    def __init__(self, port=0):
        self._lock = threading.Condition()
        self._log = []
        self._routes = {}
        self.handler = None   # callable(Request) -> Response | None
        self._server = ThreadingHTTPServer(("127.0.0.1", port), _Handler)
        self._server.daemon_threads = True
        self._server.owner = self
        self.port = self._server.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}"
        self._thread = threading.Thread(
            target=self._server.serve_forever, kwargs={"poll_interval": 0.1},
            name=f"proxy-{self.port}", daemon=True)
        self._thread.start()

    # -- answers ------------------------------------------------------------

    def route(self, host, path=None, response=None):
        """Answer requests for host (and path, if given) with response.

        response: a Response, str/bytes (a 200 HTML page), or
        callable(Request) -> Response."""
        with self._lock:
            self._routes[(host.lower(), path)] = response

    def _answer(self, req):
        if req.method == "CONNECT":
            return Response(status=403, body=b"tunnels refused\n", content_type="text/plain")
        if req.host == REPORT_HOST and (REPORT_HOST, req.path) not in self._routes \
                and (REPORT_HOST, None) not in self._routes:
            return Response(status=204, content_type="", headers={
                "Access-Control-Allow-Origin": "*",
                "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
                "Access-Control-Allow-Headers": "*"})
        if self.handler is not None:
            r = self.handler(req)
            if r is not None:
                return _coerce(r, req)
        with self._lock:
            r = self._routes.get((req.host, req.path))
            if r is None:
                r = self._routes.get((req.host, None))
        if r is not None:
            return _coerce(r, req)
        return default_page(req)

    # -- the log ------------------------------------------------------------

    def _record(self, **kw):
        with self._lock:
            req = Request(seq=len(self._log), **kw)
            self._log.append(req)
            self._lock.notify_all()
            return req

    def requests(self, predicate=None):
        with self._lock:
            log = list(self._log)
        return [r for r in log if predicate is None or predicate(r)]

    def mark(self):
        """A position in the log; pass to since() to see only later requests."""
        with self._lock:
            return len(self._log)

    def since(self, mark, predicate=None):
        return [r for r in self.requests(predicate) if r.seq >= mark]

    def wait_for(self, predicate, timeout=10.0, after=0):
        """First request with seq >= after matching predicate, or None on timeout."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for r in self._log[after:]:
                    if predicate(r):
                        return r
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._lock.wait(min(left, 0.2))

    def reports(self, after=0):
        """Requests pages made to the report host."""
        return [r for r in self.requests() if r.seq >= after and r.host == REPORT_HOST]

    def page_events(self, host=None, after=0):
        """(host, event, value) reported by reporting_page pages, in order."""
        out = []
        for r in self.reports(after):
            if r.path != "/event":
                continue
            q = r.query
            h = q.get("host", [""])[0]
            if host is None or h == host:
                out.append((h, q.get("ev", [""])[0], q.get("v", [""])[0]))
        return out

    def dump(self, path):
        with open(path, "w", encoding="utf-8") as f:
            json.dump([r.as_dict() for r in self.requests()], f, ensure_ascii=False, indent=1)

    def summary(self, limit=40):
        lines = [f"{r.seq}: {r.method} {r.target}" for r in self.requests()]
        if len(lines) > limit:
            lines = lines[:limit] + [f"... {len(lines) - limit} more"]
        return "\n".join(lines) or "(no requests)"

    def close(self):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(timeout=5)


def _coerce(r, req):
    if callable(r) and not isinstance(r, Response):
        r = r(req)
    if isinstance(r, str):
        return Response.html(r)
    if isinstance(r, bytes):
        return Response(body=r)
    return r


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 30

    def log_message(self, fmt, *args):
        pass

    def __getattr__(self, name):
        # Any method name the client uses gets the same treatment.
        if name.startswith("do_"):
            return self._handle
        raise AttributeError(name)

    def _read_body(self):
        te = (self.headers.get("Transfer-Encoding") or "").lower()
        if "chunked" in te:
            chunks = []
            while True:
                line = self.rfile.readline(65537)
                if not line:
                    break
                size = int(line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    # trailer section up to the empty line
                    while self.rfile.readline(65537) not in (b"\r\n", b"\n", b""):
                        pass
                    break
                chunks.append(self.rfile.read(size))
                self.rfile.readline(65537)
            return b"".join(chunks)
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n > 0 else b""

    def _handle(self):
        now_m, now_w = time.monotonic(), time.time()
        owner = self.server.owner
        body = b"" if self.command == "CONNECT" else self._read_body()
        target = self.path
        if target.lower().startswith(("http://", "https://")):
            url = target
        elif self.command == "CONNECT":
            url = f"https://{target}/"
        else:
            url = f"http://{self.headers.get('Host', '')}{target}"
        req = owner._record(
            time=now_m, wall=now_w, method=self.command, target=target, url=url,
            headers=list(self.headers.items()), body=body)
        try:
            resp = owner._answer(req)
        except Exception as e:  # a faulty test handler must not hang the page
            resp = Response(status=500, body=f"handler error: {e!r}\n".encode(),
                            content_type="text/plain")
        if resp.delay:
            time.sleep(resp.delay)
        payload = b"" if resp.status in (204, 304) else resp.body
        self.send_response(resp.status)
        if resp.content_type:
            self.send_header("Content-Type", resp.content_type)
        for k, v in resp.headers.items():
            self.send_header(k, v)
        pieces = not isinstance(payload, (bytes, bytearray))
        coded = pieces and resp.length is None and not resp.until_close
        if not pieces:
            self.send_header("Content-Length", str(len(payload)))
        elif resp.length is not None:
            self.send_header("Content-Length", str(resp.length))
        elif coded:
            self.send_header("Transfer-Encoding", "chunked")
        if self.command == "CONNECT" or (pieces and resp.until_close):
            self.send_header("Connection", "close")
            self.close_connection = True
        # A client may have gone while its answer was held or on its way.
        try:
            self.end_headers()
            if self.command == "HEAD":
                return
            if not pieces:
                self.wfile.write(payload)
                return
            for piece in payload:
                if not piece:
                    continue    # an empty chunk would end the body
                if coded:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                else:
                    self.wfile.write(piece)
            if coded:
                self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
