#!/usr/bin/python3
"""A main document that never ends and announces no length, one fresh program
a row: the engine's network process keeps what the page cannot take in, so the
program ends that process past its limit. The view of the document shows why
it stopped and is not loaded again; a load of the other view that the end cut
is loaded again; the cookies the network process wrote are still there in the
next run.

A page busy taking in such a document does not answer either, and its web
process grows with what it took in: which of the three limits it meets first
depends on how fast the machine sends the document. Every one of them is the
program's promise kept, and the view says why it stopped. So the rows about
what the end of the network process does to the rest (the other view's load,
the cookies) bring that end about by a page that keeps Blobs, whose bytes the
network process holds, at the page's own pace, on any machine."""

import os
import sys
import threading
import time
from dataclasses import dataclass
from typing import Callable

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from data_fixtures import another_copy, close_copy, cookies_in, data_folder, found, keeper  # noqa: E402
from hostile_fixtures import (  # noqa: E402
    HEARTBEAT, PAGE1_HOST, PAGE2_HOST, HostileCase, kill, page, program_tree, rss_mib,
    serve_pages, view1_document)
from quendal_ui import select_tab  # noqa: E402
from runaway_fixtures import HANG_PAGE_TITLE, TOO_LARGE_TITLE, huge_body  # noqa: E402

# The program's limit for the network process, and how far past it the process
# may be seen: near the limit the program looks every 100 ms, and this test
# reads a little later than the program does.
LIMIT_MIB = 1024
PEAK_ALLOWED_MIB = LIMIT_MIB + 256
# A network process this large is ended by the test itself, whatever the program does.
RUNAWAY_MIB = 3072
# More than any network process should hold, sent in chunks without a length.
ENDLESS_BYTES = 4 << 30
# The program ends the network process when it passes its limit, however fast
# the document comes; how fast that is depends on the machine alone (two cores
# send a quarter of what sixteen do). So the watch goes on for as long as the
# document is still being sent or the process still grows, and gives up only
# when neither has moved for STALLED_FOR, or after WATCHED_AT_MOST in all.
STALLED_FOR = 30.0
WATCHED_AT_MOST = 300.0
# How much more sent, or held, counts as moving.
PROGRESS_BYTES = 1 << 20
# How long after the end a reload of the document would have come.
QUIET_AFTER_END = 4.0
SAID = "quendal: the network process held "

VIEW2_PATH = "/player/180795835/"
ENDLESS_AT = {0: (PAGE1_HOST, "/"), 1: (PAGE2_HOST, VIEW2_PATH)}


def network_processes(app):
    """{pid: start} of the program's network processes that still run."""
    return {p: st["start"] for p, st in program_tree(app).items() if st["comm"] == "WebKitNetworkPr"}


def watch_network(case, run):
    """Samples the network process until the program ends it, or until the
    document stops coming and the process stops growing: (its peak RSS in
    MiB, when it was seen gone or None). Sets run.state["network ended"] then."""
    peak, first, ended = 0.0, None, None
    start = time.monotonic()
    moved, last = start, (0, 0.0)
    why = "still running"
    while True:
        now = time.monotonic()
        if now - moved > STALLED_FOR:
            why = f"still running, with nothing sent and no growth for {STALLED_FOR:.0f}s"
            break
        if now - start > WATCHED_AT_MOST:
            why = f"still running after {WATCHED_AT_MOST:.0f}s"
            break
        nets = network_processes(run.app)
        if first is None and nets:
            first = next(iter(nets.items()))
        if first is not None and nets.get(first[0]) != first[1]:
            ended = time.monotonic()
            break
        rss_now = 0.0
        for pid in nets:
            rss = rss_mib(pid) or 0
            rss_now = max(rss_now, rss)
            peak = max(peak, rss)
            if rss > RUNAWAY_MIB:
                kill(pid)
                case.fail(f"the network process reached {rss:.0f} MiB and was still running;"
                          " the test ended it")
        fetched = run.state.get("fetched", 0)
        if fetched - last[0] >= PROGRESS_BYTES or (rss_now - last[1]) * (1 << 20) >= PROGRESS_BYTES:
            moved, last = now, (fetched, rss_now)
        time.sleep(0.1)
    run.state["network ended"].set()
    run.state["network watch"] = why
    run.notes.append(f"network process: peak RSS {peak:.0f} MiB, "
                     + (f"ended {ended - run.state['asked']:.1f}s after the page began" if ended else why)
                     + f"; {run.state.get('fetched', 0) >> 20} MiB of a document sent")
    case.assertIsNotNone(first, "the program has no network process")
    return peak, ended


def assert_in_bounds(case, run, peak, ended):
    """The network process stayed under its limit, and was said to be ended once if it was."""
    case.assertLess(peak, PEAK_ALLOWED_MIB, "the network process grew with the document")
    said = [line for line in run.app.log_text().splitlines() if line.startswith(SAID)]
    case.assertEqual(len(said), 1 if ended else 0,
                     "the program should say once why it ended the network process, and only then: "
                     f"{said}")


def assert_ended_in_bounds(case, run, peak, ended):
    case.assertIsNotNone(ended, f"the network process was not ended: {run.state['network watch']}")
    assert_in_bounds(case, run, peak, ended)


def shows(case, run, view, titles, what):
    """The view shows a document of one of `titles` (one title, or a tuple of them)."""
    titles = (titles,) if isinstance(titles, str) else titles
    select_tab(run.app, view)

    def titled():
        doc = view1_document(run.app)
        return doc is not None and doc.name in titles

    if not harness.wait_until(titled, 10, 0.3):
        doc = view1_document(run.app)
        case.fail(f"{what} shows {doc.name if doc else 'no document'!r}, not one of {titles!r}")


def asked_for(run, host, path):
    return run.proxy.requests(lambda q: q.host == host and q.path == path)


def act_endless(view):
    """The endless document in `view` (0 shown, 1 hidden), a heartbeat in the
    other: the view ends up on the program's page, as too large when the
    network process or the page's own process was ended for what it held, or
    as not answering when its page was ended for that first."""
    host, path = ENDLESS_AT[view]

    def act(case, run):
        r = run.proxy.wait_for(lambda q: q.host == host and q.path == path, 20)
        case.assertIsNotNone(r, "the document was never asked for:\n" + run.summary())
        run.state["asked"] = r.time
        peak, ended = watch_network(case, run)
        assert_in_bounds(case, run, peak, ended)
        time.sleep(QUIET_AFTER_END)
        case.assertEqual(len(asked_for(run, host, path)), 1, "the document was loaded again")
        if ended:
            shows(case, run, view, TOO_LARGE_TITLE, f"view {view + 1}")
        else:
            run.notes.append("the page's own process was ended before the network process reached its limit")
            shows(case, run, view, (TOO_LARGE_TITLE, HANG_PAGE_TITLE),
                  f"view {view + 1}, with the network process not ended ({run.state['network watch']})")
    return act


# A page that keeps Blobs until the network process holds well past its limit,
# then stops: the program ends that process once, whatever the machine.
HOARD_MIB = 1400
HOARD_SCRIPT = f"""
window.hoard = function () {{
  var kept = window.kept = [], piece = 32 << 20, total = 0;
  repSync('hoarding', location.href);
  (function more() {{
    if (total >= {HOARD_MIB} << 20) return;
    kept.push(new Blob([new Uint8Array(piece)]));
    total += piece;
    setTimeout(more, 20);
  }})();
}};
"""


# The hoarder as a page of its own, keeping Blobs from its load on.
HOARDER = page("hoarder", "<h1>hoarder</h1>", HOARD_SCRIPT + "addEventListener('load', hoard);")


def held_until_the_end(run, req):
    """View 1's page: its first load waits for the network process's end (it
    is cut by it), later ones are answered at once."""
    if req.path != "/":
        return None
    run.state["view 1 asked"] = run.state.get("view 1 asked", 0) + 1
    if run.state["view 1 asked"] == 1:
        run.state["network ended"].wait(WATCHED_AT_MOST + STALLED_FOR)
        time.sleep(0.5)
    return HEARTBEAT


def wait_hoarding(case, run):
    r = run.wait_report_req("hoarding", 20)
    case.assertIsNotNone(r, "the page never began to keep Blobs:\n" + run.summary())
    run.state["asked"] = r.time


def act_other_view_cut(case, run):
    case.assertIsNotNone(run.proxy.wait_for(lambda q: q.host == PAGE1_HOST and q.path == "/", 20),
                         "view 1's page was never asked for")
    wait_hoarding(case, run)
    peak, ended = watch_network(case, run)
    assert_ended_in_bounds(case, run, peak, ended)
    beat = run.proxy.wait_for(lambda q: q.path == "/beat" and q.time > ended, 15)
    case.assertIsNotNone(beat, "view 1's page did not load after its load was cut:\n" + run.summary())
    time.sleep(QUIET_AFTER_END)
    run.notes.append(f"view 1 beat {beat.time - ended:.1f}s after the end")
    case.assertEqual(len(asked_for(run, PAGE1_HOST, "/")), 2,
                     "view 1's page should be asked for twice: the load cut, and its one reload")
    case.assertEqual(len(asked_for(run, PAGE2_HOST, VIEW2_PATH)), 1, "the hoarder's page was loaded again")


def serve_keeper_then_hoard(run, req):
    if req.host != PAGE1_HOST or req.path != "/":
        return None
    run.state["token"] = run.state.get("token", 0) + 1
    # The keeper sets its cookie; the first one then keeps Blobs on the test's word.
    return keeper(run.state["token"], HOARD_SCRIPT + "afterGo(hoard);" if run.state["token"] == 1 else "")


def act_cookie_kept(case, run):
    first = run.app
    a = found(case, run, 0, "before the end")
    run.gate.open()
    wait_hoarding(case, run)
    peak, ended = watch_network(case, run)
    assert_ended_in_bounds(case, run, peak, ended)
    close_copy(case, run, first, "the run with the end")
    store = os.path.join(data_folder(run), "cookies.sqlite")
    case.assertEqual(cookies_in(store), ("ok", [("k", str(a["token"]))]),
                     "the cookie store after the network process was ended")
    second, b = another_copy(case, run, "the next run")
    case.assertEqual(b["cookie"], str(a["token"]), "the cookie set before the end was lost")
    run.app = second


@dataclass(frozen=True)
class NetRow:
    name: str
    serve: Callable       # serve(run, req) for view 1's host
    view2: object         # view 2's answer: a Response, or a callable(run, req)
    act: Callable


ENDLESS = huge_body(announced=False, size=ENDLESS_BYTES)
ENDLESS_IN_VIEW2 = huge_body(announced=False, size=ENDLESS_BYTES, host=PAGE2_HOST, path=VIEW2_PATH)
ROWS = [
    NetRow("a document without end in the view shown", ENDLESS, HEARTBEAT, act_endless(0)),
    NetRow("a document without end in the hidden view", serve_pages({"/": HEARTBEAT}), ENDLESS_IN_VIEW2,
           act_endless(1)),
    NetRow("the other view's page on its way at the end", held_until_the_end, HOARDER,
           act_other_view_cut),
    NetRow("a cookie kept before the end", serve_keeper_then_hoard, HEARTBEAT, act_cookie_kept),
]


class HostileNetwork(HostileCase):
    def test_document_without_end(self):
        for row in ROWS:
            with self.subTest(row=row.name):
                t0 = time.monotonic()
                ended = threading.Event()
                self.addCleanup(ended.set)

                def prepare(run, ended=ended):
                    run.state["network ended"] = ended
                run = self.start(row.name, row.serve, row.view2, prepare)
                try:
                    row.act(self, run)
                finally:
                    ended.set()
                    with self.subTest(row=row.name, check="program still standing"):
                        self.assert_still_standing(run)
                    run.gate.open()
                    run.session.close()
                    run.notes.append(f"row took {time.monotonic() - t0:.0f}s")
                    for note in run.notes:
                        print(f"[{row.name}] {note}", file=sys.stderr, flush=True)


if __name__ == "__main__":
    harness.main()
