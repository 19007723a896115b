"""Test pages for the two web views, and reading back what those pages saw.

Pages talk to the test through the proxy's report host: every page sends a
beacon every BEACON_MS milliseconds carrying its name and a random id of the
document it is, and can note one-off events. A beacon that keeps arriving
with the same document id proves that this very document is still loaded
and that its timers run at their pace.

Interactive elements stand at fixed places in the page, so that a click at
client (VIEW_ORIGIN + place) lands on them whichever view shows the page.
"""

import html
import json
import os
import re
import subprocess
import time
from urllib.parse import parse_qs, urlsplit

from harness import procs
from harness.proxy import ranged_response

REPORT = "http://report.test"
BEACON_MS = 200

# Both views sit at client (8, 24) on their pages.
VIEW_ORIGIN = (8, 24)
VIEW_SIZES = {1: (872, 592), 2: (864, 592)}

# The program's own start addresses, as the views load them.
START_HOST = {1: "www.bilibili.com", 2: "v.example.net"}
START_PATH = {1: "/", 2: "/player/180795835/"}
START_URL = {1: "http://www.bilibili.com/", 2: "http://v.example.net/player/180795835/?to=38"}

# Places for a page's controls, in page coordinates: (x, y, width, height).
PLACE_A = (0, 0, 200, 60)
PLACE_B = (220, 0, 200, 60)
PLACE_C = (440, 0, 200, 60)
PLACE_D = (0, 80, 200, 60)

WEB_PROCESS = "WebKitWebProcess"

_SCRIPT = """<script>
(function () {
  var doc = Math.random().toString(36).slice(2, 10);
  var n = 0;
  function send(path, extra) {
    var img = new Image();
    img.src = "%(report)s" + path + "?page=" + encodeURIComponent(%(name)s) + "&doc=" + doc +
      extra + "&t=" + Date.now();
    (window.__pending = window.__pending || []).push(img);
    if (window.__pending.length > 50) window.__pending.shift();
  }
  window.note = function (ev, value) {
    send("/note", "&ev=" + encodeURIComponent(ev) +
         "&v=" + encodeURIComponent(value === undefined ? "" : String(value)));
  };
  window.extraBeacon = window.extraBeacon || function () { return ""; };
  function beat() {
    send("/beacon", "&n=" + (n++) + "&vis=" + document.visibilityState +
         "&fs=" + (document.fullscreenElement ? 1 : 0) +
         "&href=" + encodeURIComponent(location.href) + window.extraBeacon());
  }
  setInterval(beat, %(ms)d);
  beat();
  document.addEventListener("fullscreenchange", function () {
    note("fullscreen", document.fullscreenElement ? document.fullscreenElement.id || "root" : "");
  });
})();
</script>"""


def page(name, body="", head="", title=None, script=""):
    """An HTML page that beacons as `name`; `script` runs after the beacon
    machinery is in place (it may call note(ev, value))."""
    title = name if title is None else title
    beacon = _SCRIPT % {"report": REPORT, "name": json.dumps(name), "ms": BEACON_MS}
    return (
        "<!DOCTYPE html><html><head><meta charset='utf-8'>"
        f"<title>{html.escape(title)}</title>"
        "<style>html,body{margin:0;padding:0;background:#fff}"
        ".at{position:absolute;display:block;box-sizing:border-box;margin:0;"
        "font:16px sans-serif;background:#3366cc;color:#fff;border:0}</style>"
        f"{head}</head><body>{body}{beacon}"
        f"{'<script>' + script + '</script>' if script else ''}</body></html>")


def serve_start_pages(proxy, make_page=lambda view: page(f"view{view}")):
    """Answer each view's start address with make_page(view), a beacon page by default."""
    for view, host in START_HOST.items():
        proxy.route(host, None, make_page(view))


def at(tag, place, attrs="", text=""):
    """An element standing at `place` in the page."""
    x, y, w, h = place
    style = f"left:{x}px;top:{y}px;width:{w}px;height:{h}px"
    return f"<{tag} class='at' style='{style}' {attrs}>{text}</{tag}>"


def click_in_view(app, place):
    """Real click at the centre of `place` of the view shown on the current page."""
    x, y, w, h = place
    app.activate()
    app.click(VIEW_ORIGIN[0] + x + w // 2, VIEW_ORIGIN[1] + y + h // 2)


# -- what pages reported --------------------------------------------------


def _one(url):
    # Blank values count: a note of "" says something ended.
    return {k: v[0] for k, v in parse_qs(urlsplit(url).query, keep_blank_values=True).items()}


def reports(proxy, kind, page_name=None, after=0):
    """Reports of kind 'beacon' or 'note' as dicts (plus 'seq' and 'at',
    the proxy's monotonic arrival time), oldest first."""
    out = []
    for r in proxy.reports(after):
        if r.path != "/" + kind:
            continue
        q = _one(r.url)
        if page_name is not None and q.get("page") != page_name:
            continue
        q["seq"], q["at"] = r.seq, r.time
        out.append(q)
    return out


def beacons(proxy, page_name, after=0, doc=None):
    return [b for b in reports(proxy, "beacon", page_name, after) if doc is None or b["doc"] == doc]


def wait_beacons(proxy, page_name, count=1, timeout=20.0, after=0, doc=None):
    """Wait (bounded) until `count` beacons of page_name arrived; return them."""
    return procs.wait_until(
        lambda: (lambda b: b if len(b) >= count else None)(beacons(proxy, page_name, after, doc)),
        timeout, 0.05) or beacons(proxy, page_name, after, doc)


def notes(proxy, page_name, ev=None, after=0):
    return [n for n in reports(proxy, "note", page_name, after) if ev is None or n["ev"] == ev]


def wait_note(proxy, page_name, ev, timeout=10.0, after=0, value=None):
    def seen():
        for n in notes(proxy, page_name, ev, after):
            if value is None or n["v"] == value:
                return n
        return None
    return procs.wait_until(seen, timeout, 0.05)


def current_doc(proxy, page_name, timeout=20.0, after=0):
    """Document id of page_name's latest beacon, once it has beaconed."""
    got = wait_beacons(proxy, page_name, 1, timeout, after)
    return got[-1]["doc"] if got else None


def beacons_during(proxy, page_name, seconds, doc=None):
    """The beacons page_name (document doc, if given) sends in the next `seconds`."""
    start = proxy.mark()
    time.sleep(seconds)
    return beacons(proxy, page_name, start, doc)


def page_requests(proxy, host, path=None, after=0):
    """Top-level page loads of host (and path) seen by the proxy."""
    return proxy.requests(lambda r: r.seq >= after and r.method == "GET" and r.host == host
                          and (path is None or r.path == path))


# -- the program's processes and windows -----------------------------------


def _start_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            stat = f.read()
        return int(stat[stat.rfind(b")") + 2:].split()[19])
    except (OSError, ValueError, IndexError):
        return 0


def web_processes(session):
    """PIDs of this session's web content processes, oldest first."""
    pids = [p for p in procs.tagged_pids(session.tag)
            if os.path.basename((procs.process_cmdline(p) or [""])[0]) == WEB_PROCESS]
    return sorted(pids, key=lambda p: (_start_ticks(p), p))


def other_windows(app):
    """The program's managed, viewable top-levels besides its main window."""
    return [w for w in app.windows() if w != app.wid]


def wait_other_windows(app, count=1, timeout=10.0):
    return procs.wait_until(
        lambda: (lambda ws: ws if len(ws) >= count else None)(other_windows(app)), timeout, 0.05) \
        or other_windows(app)


def managed_maps(watcher):
    """Windows the watcher saw mapped that a window manager manages
    (override-redirect ones are menus, tooltips and the like)."""
    return [m for m in watcher.poll() if not m["override_redirect"]]


# -- media ------------------------------------------------------------------


def make_clip(path, seconds=40, sound=False, moving=False):
    """A 320x240 VP8 (with Vorbis sound, if asked) WebM clip of `seconds`;
    a moving one scrolls its colour bars, so that every frame differs."""
    fps = 15
    scroll = " horizontal-speed=8" if moving else ""
    video = (f"videotestsrc num-buffers={seconds * fps}{scroll} ! "
             f"video/x-raw,width=320,height=240,framerate={fps}/1 ! vp8enc deadline=1 ! mux.")
    audio = (f" audiotestsrc num-buffers={seconds * 10} samplesperbuffer=4410 ! "
             "audio/x-raw,rate=44100,channels=2 ! audioconvert ! vorbisenc ! mux.") if sound else ""
    cmd = f"gst-launch-1.0 -q webmmux name=mux ! filesink location={path} {video}{audio}"
    subprocess.run(cmd.split(), check=True, stdin=subprocess.DEVNULL, capture_output=True,
                   timeout=120)
    with open(path, "rb") as f:
        return f.read()


def ranged(data, content_type):
    """A route answer serving `data` whole (200) or a byte range of it (206),
    as a media element asks for it."""
    return lambda req: ranged_response(data, req, content_type)


# -- the probe build's event lines --------------------------------------------

VIEW_CONTROL = {1: 0x16010003, 2: 0x16010004}
EV_NAVIGATE, EV_PROGRESS, EV_READY, EV_TITLE, EV_COMMAND, EV_NEW_WINDOW = 0, 3, 5, 7, 8, 9

_EVENT = re.compile(r"^event 0x([0-9A-Fa-f]{8}) (-?\d+)((?: -?\d+)*)\s*$")


def probe_events(text, view=None):
    """(control, index, args) of every event line in the probe's output."""
    out = []
    for line in text.splitlines():
        m = _EVENT.match(line)
        if not m:
            continue
        control = int(m.group(1), 16)
        if view is not None and control != VIEW_CONTROL[view]:
            continue
        out.append((control, int(m.group(2)), tuple(int(a) for a in m.group(3).split())))
    return out


def wait_probe_event(app, view, index, timeout=10.0, after=0, args=None):
    """Wait for the probe to print an event; `after` counts the view's events to skip."""
    def seen():
        evs = probe_events(app.log_text(), view)[after:]
        for i, (_, idx, a) in enumerate(evs):
            if idx == index and (args is None or a == tuple(args)):
                return evs[i]
        return None
    return procs.wait_until(seen, timeout, 0.05)

