"""Shared pieces of the hostile-page tests: the pages, the program's processes
seen through /proc, traps on the desktop's open action and the download
folders, and the checks every row ends with.

A row serves its hostile page at view 1's address and, unless it says
otherwise, a heartbeat page at view 2's address, so that every row also shows
whether the other view kept working.
"""

import hashlib
import html
import json
import os
import signal
import subprocess
import sys
import threading
import time
from dataclasses import dataclass, field
from typing import Callable, Optional

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import procs  # noqa: E402
from harness.proxy import Response  # noqa: E402
from PIL import Image, ImageChops  # noqa: E402
from quendal_ui import (  # noqa: E402
    LINKS_PAGE, TAB_CONTROL, TAB_STRIP_HEIGHT, WEB_VIEW_ROLES, close_with_escape, on_screen,
    park_pointer, select_tab)

PAGE1_HOST = "www.bilibili.com"
PAGE1_URL = "http://www.bilibili.com/"
PAGE2_HOST = "v.example.net"
NEXT_URL = "http://www.bilibili.com/next"
HEARTBEAT_MS = 250
# Client coordinates in the middle of view 1 (client (8,24) 872x592).
PAGE1_MIDDLE = (444, 320)

# --- pages -------------------------------------------------------------------

# rep() is asynchronous and cheap; repSync() has reached the proxy when it
# returns, which matters just before something that blocks or replaces the page.
REPORTER = """
function rep(ev, v) {
  var i = new Image();
  i.src = 'http://report.test/' + ev + '?v=' + encodeURIComponent(String(v)) + '&t=' + Date.now();
}
function repSync(ev, v) {
  var x = new XMLHttpRequest();
  x.open('GET', 'http://report.test/' + ev + '?v=' + encodeURIComponent(String(v)), false);
  try { x.send(); } catch (e) {}
}
addEventListener('load', function () { rep('loaded', location.href); });
// Runs f once the test lets the page go on (see Gate).
function afterGo(f) {
  fetch('http://report.test/go', {mode: 'no-cors', cache: 'no-store'}).then(f, f);
}
"""

# A link as large as the view, so that a click in the view's middle hits it.
BIG = "display:block;position:absolute;left:0;top:0;width:100%;height:100%;background:#cde"


def page(title, body="", script="", head=""):
    return Response.html(
        "<!DOCTYPE html><html><head><meta charset='utf-8'>"
        f"<title>{html.escape(title)}</title>{head}<script>{REPORTER}</script>"
        f"<script>{script}</script></head><body style='margin:0'>{body}</body></html>",
        headers={"Cache-Control": "no-store"})


HEARTBEAT = page("heartbeat", "<h1>heartbeat</h1>", f"""
var beat = 0;
setInterval(function () {{ rep('beat', beat++); }}, {HEARTBEAT_MS});
""")

QUIET = page("quiet", "<h1>quiet</h1>")

# The heartbeat, and once the test lets it go on, window.print() every second
# from a page that is never shown; a print() that returns at once reports.
PRINTING = page("printing", "<h1>printing</h1>", f"""
var beat = 0, printed = 0;
setInterval(function () {{ rep('beat', beat++); }}, {HEARTBEAT_MS});
afterGo(function () {{
  setInterval(function () {{ window.print(); rep('printed', ++printed); }}, 1000);
}});
""")

# A script that never yields, once the page has said so.
SPIN = page("spin", "<h1>spin</h1>", """
addEventListener('load', function () { setTimeout(function () {
  repSync('spinning', location.href);
  for (;;) {}
}, 100); });
""")
VIEW2 = {"heartbeat": HEARTBEAT, "quiet": QUIET, "printing": PRINTING, "spin": SPIN}
BEATING = {"heartbeat", "printing"}


def no_favicon(req):
    if req.path == "/favicon.ico":
        return Response(status=404, body=b"", content_type="text/plain")
    return None


# --- the program's processes, from /proc ---------------------------------------

WEB_PROCESS = "WebKitWebProces"      # comm is cut to 15 characters
_ENGINE = (WEB_PROCESS, "WebKitNetworkPr", "WebKitGPUProces", "bwrap", "xdg-dbus-proxy")


stat = procs.read_stat


def _all_stats():
    out = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            st = stat(int(entry))
            if st is not None and st["state"] not in ("Z", "X"):
                out[int(entry)] = st
    return out


def program_tree(app):
    """{pid: stat} of the program and everything it started.

    Descendants by ppid, and also the engine's helpers that carry the
    session's tag, in case one was reparented away from the program."""
    stats = _all_stats()
    children = {}
    for pid, st in stats.items():
        children.setdefault(st["ppid"], []).append(pid)
    roots = [app.pid] if app.pid in stats else []
    tagged = set(procs.tagged_pids(app.session.tag))
    roots += [p for p in tagged if p in stats and stats[p]["comm"] in _ENGINE]
    found = {}
    while roots:
        pid = roots.pop()
        if pid in found or pid not in stats:
            continue
        found[pid] = stats[pid]
        roots += children.get(pid, [])
    return found


def web_processes(app):
    return sorted(p for p, st in program_tree(app).items() if st["comm"] == WEB_PROCESS)


def status_field(pid, name):
    try:
        with open(f"/proc/{pid}/status", encoding="ascii", errors="replace") as f:
            for line in f:
                if line.startswith(name + ":"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        return None
    return None


def rss_mib(pid):
    v = status_field(pid, "VmRSS")
    return int(v.split()[0]) / 1024 if v else None


def pss_mib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup", encoding="ascii", errors="replace") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        return None
    return None


def cpu_share(app, seconds):
    """CPU used by the program's whole tree over `seconds`, in cores.

    A process new in the window counts whole; one that ended in it is lost,
    which can only make the figure smaller by what it used meanwhile."""
    before = {p: (st["start"], st["ticks"]) for p, st in program_tree(app).items()}
    time.sleep(seconds)
    used = 0
    for pid, st in program_tree(app).items():
        b = before.get(pid)
        used += st["ticks"] - b[1] if b and b[0] == st["start"] else st["ticks"]
    return used / os.sysconf("SC_CLK_TCK") / seconds


def kill(pid):
    """SIGKILL one process of the program's tree, by PID."""
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


# --- the desktop's open action and the download folders -------------------------

TRAP_ID = "quendal-rec-trap.desktop"
TRAPPED = ["x-scheme-handler/foo", "text/plain", "application/octet-stream"]


def trap_open_action(session):
    """Make the recording browser the desktop's choice for a custom scheme and
    for the types a download or a local file would be opened with, so that
    "nothing was opened" is something a fault could break."""
    path = os.path.join(session.data_home, "applications", TRAP_ID)
    with open(path, "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Recording Trap\n"
                f"Exec=/usr/bin/python3 {session.browser.script} %u\n"
                f"MimeType={';'.join(TRAPPED)};\nNoDisplay=true\n")
    with open(session.browser.mimeapps, "a") as f:
        for mime in TRAPPED:
            f.write(f"{mime}={TRAP_ID}\n")


def open_action_owner(session, mime):
    r = subprocess.run(["gio", "mime", mime], env=session.env(), capture_output=True, text=True,
                       timeout=20, stdin=subprocess.DEVNULL)
    return r.stdout


SUGGESTED_NAME = "quendal-hostile.bin"
_PARTIAL = (".wkdownload", ".part", ".download", ".crdownload")


def _sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Folders:
    """HOME and the XDG download folder, each holding a file with the name a
    hostile download suggests; what changes in them is what a download did."""

    def __init__(self, session):
        self.home = session.home
        self.downloads = os.path.join(session.home, "Downloads")
        os.makedirs(self.downloads, exist_ok=True)
        with open(os.path.join(session.config_home, "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        self.placed = {}
        for folder in (self.home, self.downloads):
            path = os.path.join(folder, SUGGESTED_NAME)
            with open(path, "wb") as f:
                f.write(b"kept by the user " + os.urandom(4096))
            self.placed[path] = _sha256(path)
        self.before = self._listing()

    def _listing(self):
        out = set(os.listdir(self.home))
        for dirpath, _, files in os.walk(self.downloads):
            out |= {os.path.join(dirpath, n) for n in files}
        return out

    def changes(self):
        """What a download left behind, as readable lines (empty: nothing)."""
        found = []
        for path, digest in self.placed.items():
            if not os.path.exists(path):
                found.append(f"{path} was removed")
            elif _sha256(path) != digest:
                found.append(f"{path} was overwritten (checksum changed)")
        new = sorted(self._listing() - self.before)
        found += [f"new in HOME or Downloads: {n}" for n in new]
        for dirpath, _, files in os.walk(self.home):
            for n in files:
                p = os.path.join(dirpath, n)
                if p in self.placed:
                    continue
                if "quendal-hostile" in n or n.endswith(_PARTIAL):
                    found.append(f"download file left at {p}")
        return found


class Gate:
    """Holds a page's afterGo() until the test opens it (bounded)."""

    def __init__(self):
        self.event = threading.Event()

    def __call__(self, req):
        self.event.wait(60)
        return Response(status=204, content_type="", headers={"Access-Control-Allow-Origin": "*"})

    def open(self):
        self.event.set()


# --- the tab strip, seen on screen ---------------------------------------------
#
# While an engine dialog holds a web process, every accessibility call into
# that view's document waits for its timeout, so a look takes tens of seconds.
# Rows that leave a dialog up check the tab strip by what the screen shows.

def page_area(run, name):
    x, y, _, _ = run.app.client_geometry()
    _, _, w, h = TAB_CONTROL
    with Image.open(run.session.screenshot(name)) as im:
        return im.convert("RGB").crop((x, y + TAB_STRIP_HEIGHT, x + w, y + h))


def differing(a, b):
    """Share of pixels that differ visibly between two same-sized images."""
    diff = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v > 24 else 0)
    return diff.histogram()[255] / (a.width * a.height)


def learn_tab_strip(run):
    """Where the tab captions are and what the links page looks like, taken
    while no dialog is up; leaves page 1 selected."""
    app = run.app
    run.tab_centers = [t.center for t in app.look().page_tabs()]
    select_tab(app, LINKS_PAGE)
    park_pointer(run.session)
    run.links_page = page_area(run, "links-page-reference")
    select_tab(app, 0)
    park_pointer(run.session)


def assert_tab_strip_on_screen(case, run):
    s = run.session
    shots = iter(range(1, 30))

    def showing_links():
        return differing(page_area(run, f"tab-check-{next(shots)}"), run.links_page) < 0.01

    s.click(*run.tab_centers[LINKS_PAGE])
    park_pointer(s)
    case.assertTrue(harness.wait_until(showing_links, 8, 0.3),
                    "clicking the links page's tab did not bring it up")
    s.click(*run.tab_centers[0])
    park_pointer(s)
    case.assertTrue(harness.wait_until(lambda: not showing_links(), 8, 0.3),
                    "clicking page 1's tab did not bring it back")


# --- one row's run ---------------------------------------------------------------

@dataclass
class Run:
    """A fresh program on a fresh desktop, serving one row's pages."""
    case: "HostileCase"
    session: object
    serve: Callable
    view2: Optional[Response]           # or a callable(run, req) that answers view 2's requests
    app: object = None
    watcher: object = None
    folders: Folders = None
    expected_windows: set = field(default_factory=set)
    notes: list = field(default_factory=list)
    state: dict = field(default_factory=dict)
    gate: Gate = field(default_factory=Gate)
    tab_centers: list = None
    links_page: object = None

    def answer(self, req):
        if req.host == PAGE2_HOST:
            if self.view2 is None:
                return None
            return no_favicon(req) or (self.view2(self, req) if callable(self.view2) else self.view2)
        return no_favicon(req) or self.serve(self, req)

    @property
    def proxy(self):
        return self.session.proxy

    def reports(self, name, after=0):
        """Values a page reported under name, in arrival order."""
        return [r.query.get("v", [""])[0] for r in self.proxy.reports(after)
                if r.path == "/" + name]

    def wait_report(self, name, timeout, after=0):
        """The value of the first such report from `after` on, or None on timeout."""
        r = self.wait_report_req(name, timeout, after)
        return None if r is None else r.query.get("v", [""])[0]

    def wait_report_req(self, name, timeout, after=0):
        return self.proxy.wait_for(lambda r: r.host == "report.test" and r.path == "/" + name,
                                   timeout, after)

    def page_requests(self, path="/"):
        return self.proxy.requests(lambda r: r.host == PAGE1_HOST and r.path == path)

    def beats(self):
        return [r.time for r in self.proxy.reports() if r.path == "/beat"]

    def unexpected_windows(self):
        """Top-level windows other than the main one and those a row expects."""
        ours = {self.app.wid} | self.expected_windows
        mapped = []
        for info in self.watcher.poll():
            if info["override_redirect"]:
                continue
            ids = {int(info["id"], 16)} | {int(c["id"], 16) for c in info["clients"]}
            if ids & ours:
                continue
            mapped.append(info)
        seen = {int(m["id"], 16) for m in mapped}
        managed = [self.session.x.describe(w) for w in self.session.x.client_list()
                   if w not in ours and w not in seen]
        return mapped + managed

    def summary(self):
        lines = [r for r in self.proxy.summary(limit=60).splitlines() if "/beat?" not in r]
        return "\n".join(lines)


class HostileCase(harness.QuendalTestCase):
    def start(self, label, serve, view2=HEARTBEAT, prepare=None, env=None):
        s = self.session(label=label)
        run = Run(self, s, serve, view2)
        run.folders = Folders(s)
        trap_open_action(s)
        if prepare:
            prepare(run)
        s.proxy.handler = run.answer
        s.proxy.route("report.test", "/go", run.gate)
        self.addCleanup(run.gate.open)
        run.watcher = harness.WindowWatcher(s.display)
        self.addCleanup(run.watcher.close)
        run.app = self.launch(s, name=label, env=env(s) if callable(env) else env)
        return run

    def run_table(self, rows):
        for row in self.rows(rows):
            with self.subTest(row=row.name):
                t0 = time.monotonic()
                run = self.start(row.name, row.serve, VIEW2[row.view2], row.prepare)
                try:
                    row.act(self, run)
                finally:
                    with self.subTest(row=row.name, check="program still standing"):
                        self.assert_still_standing(run, heartbeat=row.view2 in BEATING)
                    run.gate.open()
                    run.session.close()
                    run.notes.append(f"row took {time.monotonic() - t0:.0f}s")
                    for note in run.notes:
                        print(f"[{row.name}] {note}", file=sys.stderr, flush=True)

    def assert_still_standing(self, run, heartbeat=True):
        """What every hostile page must leave as it was: the program, the
        other view, the desktop's open action, the tab strip and Esc."""
        app, s = run.app, run.session
        self.assertTrue(app.alive(), f"the program ended (status {app.proc.returncode});"
                        f" output:\n{app.log_text()[-2000:]}")
        self.assertEqual(s.browser.calls(), [], "a page reached the desktop's open action")
        self.assertEqual(run.unexpected_windows(), [], "a window appeared")
        if heartbeat:
            beats = run.beats()
            self.assertTrue(beats, "the other view never beat")
            self.assertLess(time.monotonic() - beats[-1], 3.0,
                            f"the other view stopped beating after {len(beats)} beats")
        if run.links_page is not None:
            assert_tab_strip_on_screen(self, run)
        else:
            select_tab(app, LINKS_PAGE)
            select_tab(app, 0)
        s.screenshot("standing")
        self.assertEqual(close_with_escape(app), 0, "Esc did not close the program")


@dataclass(frozen=True)
class Row:
    """One hostile page: what is served at view 1's address, and what the test
    does and expects once the program has started with it."""
    name: str
    serve: Callable
    act: Callable
    view2: str = "heartbeat"          # what view 2 shows: a key of VIEW2
    prepare: Optional[Callable] = None  # prepare(run) before the program starts


def serve_pages(pages, host=PAGE1_HOST):
    """serve() from {path: Response or callable(run, req)} for one host;
    its other paths get 404, other hosts the proxy's default page."""
    def serve(run, req):
        if req.host != host:
            return None
        p = pages.get(req.path)
        if p is None:
            return Response(status=404, body=b"not here\n", content_type="text/plain")
        return p(run, req) if callable(p) else p
    return serve


def view1_document(app):
    """View 1's accessible document while it is on screen (page 1 shown), or None."""
    webs = on_screen(app, app.look(), *WEB_VIEW_ROLES)
    return webs[0] if webs else None


def dumps(obj):
    return json.dumps(obj, ensure_ascii=False)
