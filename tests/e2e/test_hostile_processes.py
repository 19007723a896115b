#!/usr/bin/python3
"""Hostile pages that take down their own web process, one fresh program
each: a page that allocates without end, pages whose process dies on every
load, scripts that never yield, a document larger than any page; and what is
left of the program's processes at exit. The other rows of the table are in
test_hostile_pages.py; the pages and states of the later rows are in
runaway_fixtures.py. A second table spoils what the program keeps between
runs: website-data folders it cannot use, a second copy on the same folders,
a cookie store that is no database or is damaged further in."""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import procs  # noqa: E402
from hostile_fixtures import (  # noqa: E402
    VIEW2, PAGE1_HOST, HostileCase, Row, cpu_share, kill, page, program_tree, pss_mib, rss_mib,
    serve_pages, view1_document, web_processes)
from data_fixtures import (  # noqa: E402
    MEMORY_LINE, STORE_LINE, another_copy, assert_no_notice, assert_said_once, cache_folder,
    close_copy, close_notice, cookies_in, data_folder, found, said, serve_keeper, snapshot, wait_notice)
from quendal_ui import close_with_escape  # noqa: E402
from runaway_fixtures import (  # noqa: E402
    CALM, CHILDREN_GONE_WITHIN, EXIT_ROWS, LONG_ALERT, act_huge_document, act_long_alert,
    buses_left, hang_row, huge_document)

# The program's limit for one web process, and how far past it the process may
# get: the engine looks once a second, so the page below can add a few hundred
# MiB before it is seen, on top of the memory the engine does not count.
LIMIT_MIB = 2048
PEAK_ALLOWED_MIB = LIMIT_MIB + 512
# A process this large is ended by the test itself, whatever the program does.
RUNAWAY_MIB = 4096
# Any web process this much larger than the others is the one a page grew.
GROWN_MIB = 600

# --- memory hog ------------------------------------------------------------------

# 16 MiB every 100 ms, each written so that it is really resident.
MEMORY_HOG = page("memory hog", "<h1>memory hog</h1>", """
var kept = [], mib = 0;
function grow() {
  var a = new Uint8Array(16 << 20);
  a.fill((mib & 0xfe) | 1);
  kept.push(a);
  mib += 16;
  if (mib % 128 == 0) rep('mib', mib);
  setTimeout(grow, 100);
}
addEventListener('load', function () { setTimeout(grow, 200); });
""")



def serve_hog_once(run, req):
    if req.host != PAGE1_HOST or req.path != "/":
        return None
    run.state["served"] = run.state.get("served", 0) + 1
    return MEMORY_HOG if run.state["served"] == 1 else CALM


def act_memory_hog(case, run):
    app = run.app
    case.assertIsNotNone(run.wait_report("mib", 20),
                         "the page never started to grow:\n" + run.summary())
    started = time.monotonic()
    hog = grew_at = None
    others = []
    peak_rss = peak_pss = 0.0
    deadline = started + 90
    while time.monotonic() < deadline:
        webs = web_processes(app)
        if hog is None:
            sizes = {p: rss_mib(p) or 0 for p in webs}
            grown = [p for p, v in sizes.items() if v > GROWN_MIB]
            if grown:
                hog = grown[0]
                others = [p for p in webs if p != hog]
                grew_at = time.monotonic()
        if hog is not None:
            if hog not in webs:
                break
            rss, pss = rss_mib(hog), pss_mib(hog)
            peak_rss = max(peak_rss, rss or 0)
            peak_pss = max(peak_pss, pss or 0)
            if (rss or 0) > RUNAWAY_MIB:
                kill(hog)
                case.fail(f"web process {hog} reached {rss:.0f} MiB and was still running;"
                          " the test ended it")
        time.sleep(0.1)
    ended_at = time.monotonic()
    case.assertIsNotNone(hog, f"no web process grew past {GROWN_MIB} MiB:\n" + run.summary())
    case.assertNotIn(hog, web_processes(app), f"the growing web process still runs after"
                     f" {ended_at - started:.0f}s at {rss_mib(hog)} MiB")
    reported = run.reports("mib")
    run.notes.append(
        f"memory hog: web process {hog} ended {ended_at - grew_at:.1f}s after passing"
        f" {GROWN_MIB} MiB; peak RSS {peak_rss:.0f} MiB, peak PSS {peak_pss:.0f} MiB;"
        f" the page last reported {reported[-1] if reported else '?'} MiB")
    case.assertLessEqual(peak_rss, PEAK_ALLOWED_MIB,
                         f"the web process got to {peak_rss:.0f} MiB before it was ended")
    # Ended because of the limit, not earlier: a video page may use a lot.
    case.assertGreaterEqual(peak_rss, LIMIT_MIB - 64,
                            f"the web process was ended at {peak_rss:.0f} MiB, below the limit")

    # The view treats the end as a crash: one reload, which here gets a calm page.
    reload = run.proxy.wait_for(lambda r: r.host == "www.bilibili.com" and r.path == "/" and
                                r.time >= ended_at - 2, 10)
    case.assertIsNotNone(reload, "the view did not load its page again after the kill")
    case.assertIsNotNone(run.wait_report("loaded", 10, reload.seq),
                         "the reloaded page did not load")
    time.sleep(3.0)
    case.assertEqual(len(run.page_requests("/")), 2, "the page should be loaded once and reloaded"
                     " once:\n" + run.summary())

    # The other view went on as if nothing happened.
    case.assertTrue(all(p in web_processes(app) for p in others),
                    f"the other view's web process {others} ended too")
    beats = [t for t in run.beats() if t >= started]
    gaps = [b - a for a, b in zip(beats, beats[1:])]
    case.assertTrue(beats and max(gaps, default=0) < 2.0,
                    f"the other view's heartbeat stalled: {len(beats)} beats, longest gap"
                    f" {max(gaps, default=0):.1f}s")
    run.notes.append(f"other view: {len(beats)} beats meanwhile, longest gap {max(gaps):.2f}s")


# --- crash loop ----------------------------------------------------------------------

# Each load leaves a large, written marker, so the test can tell the page's web
# process from the other view's; the process the test then kills is that one.
MARKER_MIB = 192
CRASH_ON_LOAD = page("crash on load", "<h1>crash</h1>", f"""
var marker;
addEventListener('load', function () {{
  marker = new Uint8Array({MARKER_MIB} << 20);
  marker.fill(7);
  rep('ready', marker.length);
}});
""")


def marked_process(case, run):
    sizes = {p: rss_mib(p) or 0 for p in web_processes(run.app)}
    case.assertTrue(sizes, "the program has no web process")
    top = max(sizes, key=sizes.get)
    rest = max((v for p, v in sizes.items() if p != top), default=0)
    case.assertGreater(sizes[top] - rest, MARKER_MIB * 2 / 3,
                       f"cannot tell the page's web process from the others: {sizes}")
    return top


# How long without a new load counts as the view having given up on the page.
GIVEN_UP_AFTER = 10.0
IDLE_CORES = 0.10


def crash_row(name, kill_after, reloads_expected):
    def act(case, run):
        app = run.app
        seen = 0
        kills = []
        deadline = time.monotonic() + 100
        while time.monotonic() < deadline:
            r = run.wait_report_req("ready", GIVEN_UP_AFTER if kills else 20, seen)
            if r is None:
                break
            seen = r.seq + 1
            time.sleep(kill_after)
            kill(marked_process(case, run))
            kills.append(time.monotonic())
            if len(kills) > 6:
                case.fail(f"the view keeps reloading a page that crashes: {len(kills)} crashes")
        case.assertTrue(kills, "the page never loaded:\n" + run.summary())
        loads = run.page_requests("/")
        gaps = [round(b - a, 1) for a, b in zip(kills, kills[1:])]
        run.notes.append(f"{len(kills)} crashes {gaps}s apart, {len(loads) - 1} reloads")
        case.assertEqual(len(loads) - 1, reloads_expected,
                         f"reloads after crashes {gaps}s apart:\n" + run.summary())
        case.assertEqual([r for r in loads if r.time > kills[-1]], [],
                         "the page was requested again after the view gave up on it")
        doc = view1_document(app)
        case.assertIsNotNone(doc, "view 1 shows no document")
        case.assertEqual(doc.name, "页面反复出错", "view 1 should show the error page, not its page again")
        time.sleep(2.0)
        cores = cpu_share(app, 5.0)
        run.notes.append(f"CPU of the program's tree after giving up: {cores * 100:.1f}% of a core")
        case.assertLess(cores, IDLE_CORES, "the program does not come to rest")
    return Row(name, serve_pages({"/": CRASH_ON_LOAD}), act, view2="quiet")


# --- a page that outgrows every process it gets ------------------------------------------

def act_memory_hog_every_load(case, run):
    """The first end for memory is followed by one reload; the second end leaves
    the view on an empty page, however far apart they are."""
    app = run.app
    ended = []
    deadline = time.monotonic() + 100
    known = set(web_processes(app))
    while time.monotonic() < deadline and len(ended) < 2:
        now = set(web_processes(app))
        if known - now:
            ended.append(time.monotonic())
        known = now
        for pid in now:
            if (rss_mib(pid) or 0) > RUNAWAY_MIB:
                kill(pid)
                case.fail(f"web process {pid} passed {RUNAWAY_MIB} MiB")
        time.sleep(0.2)
    case.assertEqual(len(ended), 2, "the page's process was not ended twice:\n" + run.summary())
    time.sleep(GIVEN_UP_AFTER)
    loads = run.page_requests("/")
    run.notes.append(f"ended {[round(t - ended[0], 1) for t in ended]}s apart; {len(loads)} loads")
    case.assertEqual(len(loads), 2, "a page ended for its memory twice was loaded again")
    doc = view1_document(app)
    case.assertIsNotNone(doc, "view 1 shows no document")
    case.assertEqual(doc.name, "", "view 1 should show an empty page")


ROWS = [
    Row("memory hog on every load", serve_pages({"/": MEMORY_HOG}), act_memory_hog_every_load),
    Row("a 2 GiB text/html document", huge_document, act_huge_document),
    hang_row("a script that never yields, shown", 0),
    Row("an alert left up past the deadline", serve_pages({"/": LONG_ALERT}), act_long_alert),
    hang_row("a script that never yields, hidden", 1),
    Row("memory hog", serve_hog_once, act_memory_hog),
    # Crashes less than 5 s apart: one reload, then the error page.
    crash_row("crash on every load, at once", 0.0, 1),
    # Crashes 6 s apart: three reloads in the minute, the fourth crash gives up.
    crash_row("crash on every load, 6 s after it", 6.0, 3),
]


# --- website data --------------------------------------------------------------

# Run as root, the tests cannot take write access away with permissions: a
# read-only bind mount in a mount namespace of the program's own does it.
MOUNT_DATA_READ_ONLY = ('mount --bind "$XDG_DATA_HOME/quendal" "$XDG_DATA_HOME/quendal" &&'
                        ' mount -o remount,bind,ro "$XDG_DATA_HOME/quendal" && exec "$0"')
# The runtime folder lives in the test's home, but never in a real one.
MOUNT_HOME_READ_ONLY = ('mount --bind "$HOME" "$HOME" && mount --bind "$XDG_RUNTIME_DIR" "$XDG_RUNTIME_DIR" &&'
                        ' mount -o remount,bind,ro "$HOME" && exec "$0"')


def can_unshare_mounts():
    r = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                       capture_output=True, stdin=subprocess.DEVNULL, timeout=20)
    return r.returncode == 0


def unusable_row(name, spoil, mounts, told):
    """A data folder the engine cannot use: the program starts, keeps website
    data in memory, says why once on standard error and over page 1, and
    writes nothing. `told(run)` is the path the user must be told of."""
    def prepare(run):
        if mounts and not can_unshare_mounts():
            run.case.skipTest("no mount namespace for a read-only folder here")
        spoil(run)
        run.case.wrap = mounts
        run.state["before"] = snapshot(data_folder(run), cache_folder(run))

    def act(case, run):
        app = run.app
        got = found(case, run, 0, name)
        case.assertEqual((got["cookie"], got["ls"], got["idb"]), ("", "", ""))
        text = wait_notice(case, app, "memory", name)
        run.notes.append(f"notice: {text}")
        case.assertIn(told(run), text)
        case.assertTrue(text.endswith("（本次登录不会保留）"), text)
        line = assert_said_once(case, app, MEMORY_LINE, name)
        case.assertIn(told(run), line)
        close_notice(case, app, name)
        time.sleep(1.5)
        case.assertEqual(snapshot(data_folder(run), cache_folder(run)), run.state["before"],
                         "the program wrote to the data or cache folder")
    return Row(name, serve_keeper, act, prepare=prepare)


def spoil_with_file(run):
    with open(data_folder(run), "wb") as f:
        f.write(b"the user's own file " + os.urandom(4096))


def spoil_nothing_but_mount(run):
    os.makedirs(data_folder(run))
    with open(os.path.join(data_folder(run), "kept"), "w") as f:
        f.write("kept from an earlier run")


def act_second_copy(case, run):
    first = run.app
    a = found(case, run, 0, "first copy")
    assert_no_notice(case, first, "first copy")
    second, b = another_copy(case, run, "second copy")
    case.assertEqual((b["cookie"], b["ls"], b["idb"]), ("", "", ""),
                     "the second copy shares the first copy's website data")
    text = wait_notice(case, second, "memory", "second copy")
    case.assertIn("另一个正在运行的本程序", text)
    case.assertIn("another copy", assert_said_once(case, second, MEMORY_LINE, "second copy"))
    case.assertEqual(said(first, MEMORY_LINE), [], "the first copy gave up its folders")
    assert_no_notice(case, first, "first copy, with the second one running")
    case.assertTrue(first.alive() and second.alive())
    close_copy(case, run, second, "second copy")
    case.assertTrue(first.alive(), "the first copy went with the second")
    close_copy(case, run, first, "first copy")
    # Only the first copy's data was kept, whole.
    third, c = another_copy(case, run, "third copy")
    case.assertEqual((c["cookie"], c["ls"], c["idb"]), (str(a["token"]),) * 3,
                     "the next run does not find what the first copy kept")
    assert_no_notice(case, third, "third copy")
    run.app = third


ASIDE = re.compile(r"^cookies\.sqlite\.corrupt-\d{8}-\d{6}$")


def spoil_with_random_bytes(case, store):
    with open(store, "wb") as f:
        f.write(os.urandom(65536))


def spoil_past_header(case, store):
    """Writes over the cookie table's b-tree page and keeps the first page,
    its header included, as it was: only SQLite can tell it is damaged."""
    with open(store, "r+b") as f:
        head = f.read(100)
        page_size = int.from_bytes(head[16:18], "big")
        page_size = 65536 if page_size == 1 else page_size
        case.assertGreaterEqual(os.path.getsize(store), 2 * page_size, "the store has no second page")
        f.seek(page_size)
        f.write(b"\xa5" * 64)
    case.assertNotEqual(cookies_in(store, "PRAGMA quick_check")[0], "ok",
                        "SQLite itself still finds the spoiled store sound")


def bad_store_row(name, spoil):
    """A cookie store the engine would keep nothing in: the program moves it
    aside, says so once on standard error and over page 1, and the cookie the
    page sets in that run is kept for the next run, while localStorage and
    IndexedDB are kept throughout."""
    def act(case, run):
        first = run.app
        a = found(case, run, 0, "first run")
        close_copy(case, run, first, "first run")
        store = os.path.join(data_folder(run), "cookies.sqlite")
        case.assertEqual(cookies_in(store), ("ok", [("k", str(a["token"]))]))
        spoil(case, store)
        with open(store, "rb") as f:
            spoiled = f.read()

        second, b = another_copy(case, run, "run after the damage")
        case.assertEqual(b["cookie"], "", "a cookie survived in the damaged store")
        case.assertEqual((b["ls"], b["idb"]), (str(a["token"]),) * 2,
                         "localStorage or IndexedDB was lost with the cookies")
        text = wait_notice(case, second, "store", "run after the damage")
        asides = [n for n in os.listdir(data_folder(run)) if ASIDE.match(n)]
        case.assertEqual(len(asides), 1, f"moved-aside stores: {os.listdir(data_folder(run))}")
        with open(os.path.join(data_folder(run), asides[0]), "rb") as f:
            case.assertEqual(f.read(), spoiled, "the damaged store was not kept as it was")
        case.assertIn(asides[0], text)
        case.assertIn(asides[0], assert_said_once(case, second, STORE_LINE, "run after the damage"))
        close_copy(case, run, second, "run after the damage")
        case.assertEqual(cookies_in(store), ("ok", [("k", str(b["token"]))]), "no fresh store was made")

        third, c = another_copy(case, run, "the run after that")
        case.assertEqual((c["cookie"], c["ls"], c["idb"]), (str(b["token"]),) * 3)
        assert_no_notice(case, third, "the run after that")
        case.assertEqual(said(third, STORE_LINE), [], "a sound store was taken for a damaged one")
        case.assertEqual([n for n in os.listdir(data_folder(run)) if ASIDE.match(n)], asides)
        run.app = third
    return Row(name, serve_keeper, act)


DATA_ROWS = [
    unusable_row("data folder is a regular file", spoil_with_file, None, data_folder),
    unusable_row("data folder cannot be written", spoil_nothing_but_mount, MOUNT_DATA_READ_ONLY,
                 data_folder),
    unusable_row("home is read-only", lambda run: None, MOUNT_HOME_READ_ONLY,
                 lambda run: run.session.data_home),
    Row("a second copy on the same folders", serve_keeper, act_second_copy),
    bad_store_row("cookie store of random bytes", spoil_with_random_bytes),
    bad_store_row("cookie store damaged past its header", spoil_past_header),
]


class HostileProcesses(HostileCase):
    # A shell line that starts the program in a mount namespace of its own, for the next launch only.
    wrap = None

    def launch(self, session, args=(), cwd=None, env=None, name="quendal", wait=True):
        wrap, self.wrap = self.wrap, None
        if wrap is None:
            return super().launch(session, args, cwd, env, name, wait)
        # unshare and the shell exec in place: the program keeps the PID the test knows.
        app = harness.App(session, "/usr/bin/unshare", name=name, cwd=cwd, env=env,
                          args=["--mount", "--propagation", "private", "/bin/sh", "-c", wrap,
                                self.binary, *args])
        if wait:
            app.wait_window()
            app.settled_outer_geometry()
        return app

    def test_hostile_processes(self):
        self.run_table(ROWS)

    def test_website_data(self):
        self.run_table(DATA_ROWS)

    def test_children_gone_at_exit(self):
        for row in self.rows(EXIT_ROWS):
            name = row.name
            with self.subTest(row=name):
                run = self.start(name, serve_pages({"/": CALM}), VIEW2[row.view2], row.prepare,
                                 row.env)
                try:
                    self.assertIsNotNone(run.wait_report("loaded", 20), run.summary())
                    row.before_exit(self, run)
                    tree = program_tree(run.app)
                    children = {p: st["start"] for p, st in tree.items() if p != run.app.pid}
                    since = procs.read_stat(run.app.pid)["start"]
                    self.assertTrue(children, "the program has no child process to watch")
                    self.assertEqual(close_with_escape(run.app), 0, "Esc did not close the program")
                    exited = time.monotonic()

                    def left():
                        return sorted(p for p, start in children.items()
                                      if (procs.read_stat(p) or {}).get("start") == start
                                      and procs.pid_alive(p))

                    harness.wait_until(lambda: not left(), CHILDREN_GONE_WITHIN + 2.0, 0.02)
                    gone_after = time.monotonic() - exited
                    remaining = {p: tree[p]["comm"] for p in left()}
                    run.notes.append(f"{len(children)} children; last gone {gone_after:.2f}s after"
                                     f" the program; still there: {remaining}")
                    self.assertEqual(remaining, {}, f"{CHILDREN_GONE_WITHIN + 2.0:.0f}s after the"
                                     " program ended its children still run")
                    self.assertLessEqual(gone_after, CHILDREN_GONE_WITHIN,
                                         "the program's children outlived it too long")
                    self.assertEqual(buses_left(run, since), [],
                                     "a session bus started for the program outlived it")
                finally:
                    run.session.close()
                    for note in run.notes:
                        print(f"[{name}] {note}", file=sys.stderr, flush=True)


if __name__ == "__main__":
    # Each row is a test runner's entry of its own (tests/e2e/CMakeLists.txt).
    harness.main(tables={
        "HostileProcesses.test_hostile_processes": ROWS,
        "HostileProcesses.test_website_data": DATA_ROWS,
        "HostileProcesses.test_children_gone_at_exit": EXIT_ROWS,
    })
