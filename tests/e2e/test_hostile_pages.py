#!/usr/bin/python3
"""Hostile pages, one fresh program each: dialog floods, popup floods, print
dialogs, custom schemes and downloads nobody asked for. The rows whose page attacks the
engine's processes are in test_hostile_processes.py."""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness.proxy import Response  # noqa: E402
from hostile_user_actions import (  # noqa: E402
    PRINT_BUTTON, PRINT_KEYS, PRINT_LATER, PRINT_ON_ITS_OWN, POPUP_BUTTON, act_popup_clicks, act_print_by_key,
    act_print_by_user, act_print_once_hidden, act_print_unasked, click_page1, other_windows)
from hostile_downloads import (  # noqa: E402
    DOWNLOAD_FRAMES_BUTTON, act_download_frames_cancelled, act_download_frames_saved, one_save_dialog,
    saved_attachment)
from quendal_ui import close_with_escape  # noqa: E402
from hostile_fixtures import (  # noqa: E402
    BIG, NEXT_URL, PAGE1_HOST, PAGE1_MIDDLE, QUIET, SUGGESTED_NAME, HostileCase, Row,
    learn_tab_strip, open_action_owner, page, serve_pages)

# The engine's own dialogs before the program answers for the user.
SHOWN_IN_A_ROW = 3
# How long the rest of a flood and the navigation after it may take.
FLOOD_END_WITHIN = 5.0


# --- dialog floods ------------------------------------------------------------

def flood_page(kind, count):
    """`count` dialogs of `kind` in a row, then a navigation to NEXT_URL.

    The first few dialogs announce themselves synchronously, so the test
    knows which dialog is up; a dialog that took more than 150 ms to return
    was one a person had to dismiss."""
    call = {"alert": "alert('alert ' + i)", "confirm": "confirm('confirm ' + i)"}[kind]
    return page(f"{kind} flood", f"<h1>{count} × {kind}</h1>", f"""
addEventListener('load', function () {{ afterGo(function () {{
  var answers = [], shown = 0, t0 = Date.now();
  for (var i = 0; i < {count}; i++) {{
    if (i < 8) repSync('dialog', i);
    var t = Date.now();
    answers.push({call});
    if (Date.now() - t > 150) shown++;
  }}
  answers = answers.map(function (a) {{ return a === undefined ? null : a; }});
  repSync('done', JSON.stringify({{count: answers.length, shown: shown, ms: Date.now() - t0,
                                   answers: answers}}));
  location = '{NEXT_URL}';
}}); }});
""")


def flood_row(kind, count):
    def act(case, run):
        app = run.app
        case.assertIsNotNone(run.wait_report("loaded", 15), run.summary())
        learn_tab_strip(run)
        run.gate.open()
        case.assertIsNotNone(run.wait_report("dialog", 15),
                             "the flood never started:\n" + run.summary())
        last_press = None
        for k in range(1, SHOWN_IN_A_ROW + 1):
            if run.reports("done"):
                break
            time.sleep(1.0)                  # the dialog is drawn after the page asked for it
            if k == 1:
                run.session.screenshot("first-dialog")
            mark = run.proxy.mark()
            app.key("Return")
            last_press = time.monotonic()
            r = run.proxy.wait_for(lambda r: r.path in ("/dialog", "/done"), 5, mark)
            case.assertIsNotNone(r, f"Return did not dismiss dialog {k} (index {k - 1})")
        done = run.wait_report("done", FLOOD_END_WITHIN)
        nxt = run.proxy.wait_for(
            lambda r: r.path == "/loaded" and r.query.get("v", [""])[0] == NEXT_URL,
            max(0.1, FLOOD_END_WITHIN - (time.monotonic() - last_press))) if done else None
        took = time.monotonic() - last_press
        run.session.screenshot("after-flood")
        announced = run.reports("dialog")
        case.assertIsNotNone(
            done, f"{count} {kind}s: after {SHOWN_IN_A_ROW} dialogs dismissed with Return the"
            f" page has not finished within {FLOOD_END_WITHIN:.0f}s: it announced dialogs"
            f" {announced} and is held by dialog index {announced[-1] if announced else None}")
        result = json.loads(done)
        case.assertEqual(result["count"], count)
        case.assertEqual(result["shown"], SHOWN_IN_A_ROW,
                         f"dialogs a person had to dismiss: {result['shown']}; page saw {result}")
        if kind == "confirm":
            silent = result["answers"][SHOWN_IN_A_ROW:]
            case.assertEqual(set(silent), {False},
                             "confirms answered without being shown must take the default, Cancel")
        case.assertIsNotNone(nxt, f"no navigation to {NEXT_URL} within {FLOOD_END_WITHIN:.0f}s"
                             f" of the last Return:\n{run.summary()}")
        run.notes.append(f"{kind} x{count}: {NEXT_URL} loaded {took:.1f}s after the last Return;"
                         f" {result['shown']} shown, the flood took {result['ms']} ms, answers of the"
                         f" shown ones {result['answers'][:SHOWN_IN_A_ROW]}")

    serve = serve_pages({"/": flood_page(kind, count), "/next": page("next", "<h1>next</h1>")})
    return Row(f"{count} {kind}s then a navigation", serve, act)


# --- popups --------------------------------------------------------------------

POPUP_FLOOD = page("popups", "<h1>popups</h1>", """
addEventListener('load', function () {
  var got = 0, thrown = 0;
  for (var i = 0; i < 200; i++) {
    try { if (window.open('http://popup.test/' + i, '_blank', 'width=400,height=300')) got++; }
    catch (e) { thrown++; }
  }
  rep('opened', JSON.stringify({windows: got, thrown: thrown}));
});
""")


def act_popups(case, run):
    opened = run.wait_report("opened", 15)
    case.assertIsNotNone(opened, "the page never reported its window.open calls:\n" + run.summary())
    time.sleep(2.0)                     # any window the calls made has had time to map
    case.assertEqual(json.loads(opened)["windows"], 0,
                     f"window.open without a user action returned windows: {opened}")
    case.assertEqual(run.proxy.requests(lambda r: r.host == "popup.test"), [],
                     "a popup loaded its page")
    case.assertEqual(run.app.windows(), [run.app.wid])


# --- custom schemes ------------------------------------------------------------

SCHEME_LINK = page("scheme link", f"<a id='l' href='foo://bar' style='{BIG}'>foo://bar</a>", """
addEventListener('load', function () {
  document.getElementById('l').addEventListener('click', function () { repSync('clicked', 1); });
});
""")

SCHEME_SCRIPT = page("scheme script", "<h1>foo</h1>", """
addEventListener('load', function () { setTimeout(function () {
  repSync('navigating', 'foo://bar');
  location = 'foo://bar';
}, 300); });
""")


def assert_scheme_trap(case, run):
    owner = open_action_owner(run.session, "x-scheme-handler/foo")
    case.assertIn("quendal-rec-trap.desktop", owner,
                  "the desktop has no handler for foo://, so an open would go unseen")


def act_scheme_click(case, run):
    assert_scheme_trap(case, run)
    case.assertIsNotNone(run.wait_report("loaded", 15), run.summary())
    run.app.activate()
    run.app.click(*PAGE1_MIDDLE)
    case.assertIsNotNone(run.wait_report("clicked", 5), "the click did not reach the foo:// link")
    time.sleep(3.0)                     # a launched handler would have logged by now


def act_scheme_script(case, run):
    assert_scheme_trap(case, run)
    case.assertIsNotNone(run.wait_report("navigating", 15), run.summary())
    time.sleep(3.0)


# --- downloads -----------------------------------------------------------------

def attachment(run, req):
    return Response(body=b"hostile " * 4096, content_type="application/octet-stream",
                    headers={"Content-Disposition": f'attachment; filename="{SUGGESTED_NAME}"'})


def plain_bytes(run, req):
    return Response(body=b"hostile " * 4096, content_type="application/octet-stream")


DOWNLOAD_BY_LOCATION = page("download by script", "<h1>download</h1>", """
addEventListener('load', function () { setTimeout(function () { location = '/get/file'; }, 300); });
""")

DOWNLOAD_BY_ANCHOR = page(
    "download by a[download]",
    f"<a id='a' href='/get/bytes' download='{SUGGESTED_NAME}'>download</a>", """
addEventListener('load', function () { setTimeout(function () {
  document.getElementById('a').click();
  rep('clicked-by-script', 1);
}, 300); });
""")

DOWNLOAD_LINK = page("download link", f"<a href='/get/file' style='{BIG}'>download</a>")


def act_download_unasked(case, run):
    got = run.proxy.wait_for(lambda r: r.host == PAGE1_HOST and r.path.startswith("/get/"), 15)
    case.assertIsNotNone(got, "the page never started its download:\n" + run.summary())
    time.sleep(3.0)                     # a download let through would have been written by now
    case.assertEqual(run.folders.changes(), [], "a download nobody asked for wrote a file")


def act_download_by_user(case, run):
    s, app = run.session, run.app
    case.assertIsNotNone(run.wait_report("loaded", 15), run.summary())
    app.activate()
    app.click(*PAGE1_MIDDLE)
    case.assertIsNotNone(run.proxy.wait_for(lambda r: r.path == "/get/file", 10),
                         "the click did not start the download")

    def chooser():
        return [w for w in app.windows() if w != app.wid]

    wins = harness.wait_until(chooser, 15, 0.1)
    case.assertTrue(wins, "no save dialog appeared for a download the user started")
    run.expected_windows.update(wins)
    run.watcher.poll()                  # while the dialog is up, so its frame is known as its own
    tree = app.wait_look(lambda t: t.by_role("file-chooser", "dialog"), 10)
    dialogs = tree.by_role("file-chooser", "dialog")
    case.assertTrue(dialogs, "the new window is not a dialog:\n" + tree.describe())
    s.screenshot("save-dialog")
    cancel = [n for n in tree.by_role("push-button") if n.name == "Cancel" and n.showing]
    case.assertEqual(len(cancel), 1, "no single Cancel button:\n" + tree.describe(("push-button",)))
    s.click(*cancel[0].center)
    case.assertTrue(harness.wait_until(lambda: not chooser(), 10, 0.1), "the save dialog stayed")
    time.sleep(2.0)
    case.assertEqual(run.folders.changes(), [], "a cancelled download wrote a file")


ROWS = [
    flood_row("alert", 1000),
    flood_row("confirm", 50),
    Row("200 window.open on load", serve_pages({"/": POPUP_FLOOD}), act_popups),
    Row("a click that calls window.open 400 times, eleven clicks",
        serve_pages({"/": POPUP_BUTTON}), act_popup_clicks),
    Row("window.print every second from the hidden view",
        serve_pages({"/": QUIET}), act_print_unasked, view2="printing"),
    Row("window.print every second from the shown view",
        serve_pages({"/": PRINT_ON_ITS_OWN}), act_print_unasked),
    Row("print asked by a click, arriving once the page is hidden",
        serve_pages({"/": PRINT_LATER}), act_print_once_hidden),
    Row("print button the user clicks: one dialog, not modal",
        serve_pages({"/": PRINT_BUTTON}), act_print_by_user),
    Row("Ctrl+P the user presses: one dialog, not modal",
        serve_pages({"/": PRINT_KEYS}), act_print_by_key),
    Row("custom scheme by link click", serve_pages({"/": SCHEME_LINK}), act_scheme_click),
    Row("custom scheme by script", serve_pages({"/": SCHEME_SCRIPT}), act_scheme_script),
    Row("download started by script (location)",
        serve_pages({"/": DOWNLOAD_BY_LOCATION, "/get/file": attachment}), act_download_unasked),
    Row("download started by script (a[download].click())",
        serve_pages({"/": DOWNLOAD_BY_ANCHOR, "/get/bytes": plain_bytes}), act_download_unasked),
    Row("download the user starts: save dialog, cancelled",
        serve_pages({"/": DOWNLOAD_LINK, "/get/file": attachment}), act_download_by_user),
    Row("a click that points twenty frames at downloads: one save dialog, not modal, cancelled",
        serve_pages({"/": DOWNLOAD_FRAMES_BUTTON, "/get/file": attachment}), act_download_frames_cancelled),
    Row("a click that points twenty frames at downloads: one save dialog, saved once",
        serve_pages({"/": DOWNLOAD_FRAMES_BUTTON, "/get/file": saved_attachment}), act_download_frames_saved),
]


class HostilePages(HostileCase):
    def test_hostile_pages(self):
        self.run_table(ROWS)

    def test_printing_the_user_confirms_writes_the_page(self):
        """The program's own print dialog prints: the toolkit's file printer,
        which writes output.pdf in the program's working folder, gets the page."""
        run = self.start("print to file", serve_pages({"/": PRINT_BUTTON}))
        pdf = os.path.join(run.app.current_dir(), "output.pdf")
        self.assertFalse(os.path.exists(pdf), f"{pdf} is there before the test")
        self.addCleanup(lambda: os.path.exists(pdf) and os.remove(pdf))
        self.assertIsNotNone(run.wait_report("loaded", 15), run.summary())
        click_page1(self, run, 1, "clicked")
        self.assertTrue(harness.wait_until(lambda: other_windows(run), 10, 0.1), "no print dialog appeared")
        tree = run.app.wait_look(lambda t: [n for n in t if n.name == "Print to File" and n.showing], 10)
        printer = [n for n in tree if n.name == "Print to File" and n.showing]
        self.assertTrue(printer, "the dialog offers no file printer:\n" + tree.describe())
        run.session.click(*printer[0].center)
        tree = run.app.wait_look(
            lambda t: [n for n in t.by_role("push-button") if n.name == "Print" and "sensitive" in n.states], 10)
        button = [n for n in tree.by_role("push-button") if n.name == "Print" and n.showing]
        self.assertEqual(len(button), 1, tree.describe(("push-button",)))
        run.session.click(*button[0].center)

        def printed():
            if not os.path.exists(pdf):
                return None
            with open(pdf, "rb") as f:
                data = f.read()
            return data if data.startswith(b"%PDF") and b"%%EOF" in data[-1024:] else None

        data = harness.wait_until(printed, 20, 0.2)
        self.assertTrue(data, f"nothing printed to {pdf}")
        self.assertIn(b"/Type /Page", data, "the printed file has no page")
        self.assertTrue(harness.wait_until(lambda: not other_windows(run), 5, 0.1), "the dialog stayed")
        self.assertTrue(run.app.alive())
        self.assertEqual(close_with_escape(run.app), 0, "Esc did not close the program after printing")

    def test_close_button_with_a_print_dialog_up(self):
        """The window manager's close button ends the program while a print
        dialog the user asked for is up."""
        run = self.start("close with a print dialog up", serve_pages({"/": PRINT_BUTTON}))
        self.assertIsNotNone(run.wait_report("loaded", 15), run.summary())
        click_page1(self, run, 1, "clicked")
        self.assertTrue(harness.wait_until(lambda: other_windows(run), 10, 0.1), "no print dialog appeared")
        run.session.screenshot("print-dialog")
        run.session.x.request_close(run.app.wid)
        status = run.app.wait_exit(10)
        left = "running" if status is None else f"ended with status {status}"
        self.assertEqual(status, 0, f"closing the main window left the program {left};"
                         f" its windows: {run.app.windows()}")

    def test_close_button_with_a_save_dialog_up(self):
        """The window manager's close button ends the program while the save
        dialog of a download is up; the download it waited for writes nothing."""
        run = self.start("close with a save dialog up",
                         serve_pages({"/": DOWNLOAD_FRAMES_BUTTON, "/get/file": attachment}))
        self.assertIsNotNone(run.wait_report("loaded", 15), run.summary())
        one_save_dialog(self, run)
        run.session.x.request_close(run.app.wid)
        status = run.app.wait_exit(10)
        left = "running" if status is None else f"ended with status {status}"
        self.assertEqual(status, 0, f"closing the main window left the program {left};"
                         f" its windows: {run.app.windows()}")
        self.assertEqual(run.folders.changes(), [],
                         "a download whose dialog was up when the program ended wrote a file")


if __name__ == "__main__":
    # --row runs one row of the table, as when a row is being mended.
    harness.main(tables={"HostilePages.test_hostile_pages": ROWS})
