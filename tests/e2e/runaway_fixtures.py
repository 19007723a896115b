"""Pages and process states that the processes suite turns on the program:
scripts that never yield, a page waiting on its alert, a document larger
than any page, and what may be left of the program's processes at exit."""

import os
import signal
import subprocess
import sys
import time
from dataclasses import dataclass
from typing import Callable, Optional

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import procs  # noqa: E402
from hostile_fixtures import (  # noqa: E402
    VIEW2, PAGE1_HOST, PAGE2_HOST, Row, page, program_tree, rss_mib, view1_document,
    web_processes)
from quendal_ui import LINKS_PAGE, select_tab  # noqa: E402

CALM = page("calm", "<h1>calm</h1>")


# --- pages that never yield -----------------------------------------------------------

HANG_PAGE_TITLE = "页面无响应"
# How long a spinning page may keep its process (shown, hidden), and how much
# later than that its end may be seen: the program looks every 2 s.
HANG_DEADLINES = {0: 10.0, 1: 30.0}
HANG_SLACK = 5.0
# Client coordinates of an empty part of either view.
EMPTY_IN_VIEW = (444, 560)
# At least this share of a core, over a second, is spinning, even on a machine
# that runs other tests beside it.
SPINNING_CORES = 0.3


def spinning_process(case, run):
    """The program's web process that uses a whole core."""
    app = run.app
    before = {p: procs.read_stat(p) for p in web_processes(app)}
    time.sleep(1.0)
    ticks = os.sysconf("SC_CLK_TCK")
    used = {}
    for p, st in before.items():
        now = procs.read_stat(p)
        if st and now and now["start"] == st["start"]:
            used[p] = (now["ticks"] - st["ticks"]) / ticks
    # What a spinning page gets of a core depends on what else the machine
    # runs: it is the process that uses far more than any other.
    busy = max(used, key=used.get, default=None)
    rest = max((cores for p, cores in used.items() if p != busy), default=0.0)
    case.assertTrue(busy is not None and used[busy] >= SPINNING_CORES and used[busy] >= 3 * rest,
                    f"one web process should spin: cores used {used}")
    return busy, before[busy]["start"]


def hang_row(name, view):
    """A page that never yields in view 0 (shown) or 1 (hidden): its process is
    ended after the view's deadline, the program's own page replaces it, and
    that page's button loads the page again."""
    host = PAGE1_HOST if view == 0 else PAGE2_HOST

    def serve(run, req):
        if req.host != PAGE1_HOST or req.path != "/":
            return None
        if view == 1:
            return CALM
        run.state["served"] = run.state.get("served", 0) + 1
        return VIEW2["spin"] if run.state["served"] == 1 else CALM

    def page_load(q):
        return q.host == host and q.path != "/favicon.ico"

    def act(case, run):
        app = run.app
        r = run.wait_report_req("spinning", 20)
        case.assertIsNotNone(r, "the page never began to spin:\n" + run.summary())
        pid, start = spinning_process(case, run)
        deadline = HANG_DEADLINES[view]
        gone = harness.wait_until(lambda: (procs.read_stat(pid) or {}).get("start") != start
                                  or not procs.pid_alive(pid), deadline + HANG_SLACK + 10, 0.1)
        took = time.monotonic() - r.time
        case.assertTrue(gone, f"the spinning web process still runs {took:.0f}s later")
        run.notes.append(f"spinning process ended {took:.1f}s after the page began to spin")
        case.assertGreaterEqual(took, deadline - 1.0, "the process was ended before its deadline")
        case.assertLessEqual(took, deadline + HANG_SLACK, "the process was ended too late")
        ended_at = time.monotonic()

        select_tab(app, view)
        doc = harness.wait_until(lambda: view1_document(app), 10, 0.3)
        case.assertIsNotNone(doc, "the view shows no document")
        case.assertEqual(doc.name, HANG_PAGE_TITLE, "the view does not show the program's page")
        case.assertEqual([q.url for q in run.proxy.requests(page_load) if q.time > ended_at - 0.5], [],
                         "the page was loaded again without the user asking")
        run.session.screenshot("hang-page")
        app.activate()
        app.click(*EMPTY_IN_VIEW)
        mark = run.proxy.mark()
        app.key("Tab", "Return")
        again = run.proxy.wait_for(page_load, 10, mark)
        case.assertIsNotNone(again, "the page's reload button did not load the page again")
        if view == 0:
            case.assertIsNotNone(run.wait_report("loaded", 10, again.seq),
                                 "the page did not load again")
    return Row(name, serve, act, view2="spin" if view == 1 else "heartbeat")


# A page that waits for the user is not hung, however long the user takes.
ALERT_HELD_FOR = HANG_DEADLINES[0] + 5.0
LONG_ALERT = page("long alert", "<h1>long alert</h1>", """
addEventListener('load', function () { setTimeout(function () {
  repSync('alerting', 1);
  alert('read me slowly');
  repSync('answered', 1);
}, 200); });
""")


def act_long_alert(case, run):
    app = run.app
    case.assertIsNotNone(run.wait_report("alerting", 20), "the page never showed its alert")
    webs = web_processes(app)
    time.sleep(ALERT_HELD_FOR)
    app.key("Return")
    case.assertIsNotNone(run.wait_report("answered", 5),
                         f"the alert was not there to answer after {ALERT_HELD_FOR:.0f}s:\n"
                         + run.summary())
    case.assertEqual([p for p in webs if p not in web_processes(app)], [],
                     "a web process ended while its page waited for the user")
    doc = view1_document(app)
    case.assertIsNotNone(doc, "view 1 shows no document")
    case.assertEqual(doc.name, "long alert")


# --- a document larger than any page ------------------------------------------------

HUGE_BYTES = 2 << 30
HUGE_WATCHED_FOR = 25.0
# What the network process may grow to, and what may be fetched of the body.
NETWORK_PEAK_MIB = 600
FETCHED_AT_MOST = 512 << 20
TOO_LARGE_TITLE = "页面过大"


def huge_body(announced, size=HUGE_BYTES, host=PAGE1_HOST, path="/"):
    """serve() for a text/html document of `size` bytes at host and path (any
    path for None), its length announced in Content-Length or not at all (sent
    in chunks). What it has sent is in run.state["fetched"]."""
    def serve(run, req):
        if req.host != host or (path is not None and req.path != path):
            return None
        line = b"<p>" + b"x" * ((1 << 20) - 8) + b"</p>\n"

        def body():
            sent = 0
            while sent < size:
                piece = line[:size - sent]
                sent += len(piece)
                run.state["fetched"] = run.state.get("fetched", 0) + len(piece)
                yield piece
        return harness.Response(body=body(), length=size if announced else None,
                                content_type="text/html", headers={"Cache-Control": "no-store"})
    return serve


huge_document = huge_body(announced=True)


def act_huge_document(case, run):
    app = run.app
    case.assertIsNotNone(run.proxy.wait_for(lambda r: r.host == PAGE1_HOST and r.path == "/", 15),
                         "the page was never asked for")
    peak = {}
    deadline = time.monotonic() + HUGE_WATCHED_FOR
    while time.monotonic() < deadline:
        for pid, st in program_tree(app).items():
            if st["comm"] in ("WebKitNetworkPr", "WebKitWebProces"):
                peak[st["comm"]] = max(peak.get(st["comm"], 0), rss_mib(pid) or 0)
        time.sleep(0.2)
    fetched = run.state.get("fetched", 0)
    loads = run.page_requests("/")
    run.notes.append(f"peak RSS {peak} MiB; {fetched >> 20} MiB fetched in {len(loads)} loads")
    case.assertLess(peak.get("WebKitNetworkPr", 0), NETWORK_PEAK_MIB,
                    "the network process grew with the document")
    case.assertLessEqual(fetched, FETCHED_AT_MOST, "the document was fetched on and on")
    case.assertEqual(len(loads), 1, "the document was loaded again")
    doc = view1_document(app)
    case.assertIsNotNone(doc, "view 1 shows no document")
    case.assertEqual(doc.name, TOO_LARGE_TITLE, "the view does not say why the page is not shown")


# --- what is left at exit ---------------------------------------------------------

# Every process the program started is gone this long after the program.
CHILDREN_GONE_WITHIN = 1.0


def stop_engine(names):
    """Before Esc: SIGSTOP the program's helpers of these kinds (comm)."""
    def before_exit(case, run):
        # Esc goes to a control of the program's own, not to a view whose process is stopped.
        select_tab(run.app, LINKS_PAGE)
        tree = program_tree(run.app)
        stopped = [p for p, st in tree.items() if st["comm"] in names]
        case.assertTrue(stopped, f"no process named {names} in the program's tree: {tree}")
        for pid in stopped:
            os.kill(pid, signal.SIGSTOP)
        case.assertTrue(harness.wait_until(
            lambda: all((procs.read_stat(p) or {}).get("state") == "T" for p in stopped), 5),
            "the helpers did not stop")
        run.notes.append(f"stopped {[(p, tree[p]['comm']) for p in stopped]}")
    return before_exit


def hidden_view_spinning(case, run):
    case.assertIsNotNone(run.wait_report("spinning", 20), "view 2's page never began to spin:\n"
                         + run.summary())
    time.sleep(1.0)


@dataclass(frozen=True)
class ExitRow:
    name: str
    view2: str                          # what view 2 shows
    before_exit: Callable               # before_exit(case, run), just before Esc
    env: Optional[Callable] = None      # env(session): changes to the program's environment
    prepare: Optional[Callable] = None  # prepare(run), before the program starts


def no_session_bus(session):
    """The program's environment names no bus, and none runs where GLib looks."""
    empty = os.path.join(session.home, "run-without-bus")
    os.makedirs(empty, mode=0o700, exist_ok=True)
    return {"DBUS_SESSION_BUS_ADDRESS": None, "XDG_RUNTIME_DIR": empty}


def bus_for_the_display(run):
    """What a reader started without a session bus leaves: a bus that
    dbus-launch started for the display, which the program must use."""
    with open("/etc/machine-id") as f:
        machine = f.read().strip()
    r = subprocess.run(["dbus-launch", f"--autolaunch={machine}", "--binary-syntax", "--close-stderr"],
                       env=run.session.env(no_session_bus(run.session)), stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=20)
    run.case.assertEqual(r.returncode, 0, f"dbus-launch failed: {r.stderr!r}")


def uses_the_displays_bus(case, run):
    network = [p for p, st in program_tree(run.app).items() if st["comm"] == "WebKitNetworkPr"]
    case.assertTrue(network, "the program has no network process")
    with open(f"/proc/{network[0]}/environ", "rb") as f:
        env = f.read().split(b"\0")
    case.assertFalse(b"DBUS_SESSION_BUS_ADDRESS=disabled:" in env,
                     "the program set aside the bus that runs for its display")


EXIT_ROWS = [
    ExitRow("a script spinning in the hidden view", "spin", hidden_view_spinning),
    ExitRow("web processes and their sandboxes stopped", "quiet",
            stop_engine(("WebKitWebProces", "bwrap"))),
    ExitRow("network process stopped", "quiet", stop_engine(("WebKitNetworkPr",))),
    ExitRow("no session bus running", "quiet", lambda case, run: None, no_session_bus),
    ExitRow("no session bus named, one running for the display", "quiet", uses_the_displays_bus,
            no_session_bus, bus_for_the_display),
]


def buses_left(run, since):
    """Session buses of this desktop started since `since` (clock ticks after
    boot), other than the session's own, and what started them."""
    own = run.session.bus.pid
    found = []
    for pid in procs.tagged_pids(run.session.tag):
        st = procs.read_stat(pid)
        # Start times count 10 ms ticks: a bus the test started just before the
        # program can share its tick, and one the program started comes later.
        if not st or pid == own or st["start"] <= since:
            continue
        if st["comm"] == "dbus-launch" or (st["comm"] == "dbus-daemon" and
                                           "--session" in procs.process_cmdline(pid)):
            found.append((pid, st["comm"]))
    return found
