"""Rows of the hostile-page table whose page asks for what only a user's action
may give it: a new window on every one of a click's calls, and the print
dialog, asked for with no click, from a hidden page, or over and over."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from hostile_fixtures import BIG, learn_tab_strip, page  # noqa: E402
from quendal_ui import LINKS_PAGE, select_tab  # noqa: E402

# Near view 1's top-left corner, which neither a dialog over the window nor a
# new window covers.
PAGE1_CORNER = (40, 60)
# Windows that pages may hold open at once.
PAGE_WINDOWS_AT_ONCE = 8


# --- windows on a click ------------------------------------------------------------

# One button, a flood on every click: 400 window.open calls, and a report of
# how many gave a window.
POPUP_BUTTON = page("popup button", f"<button id='b' style='{BIG}'>open</button>", """
addEventListener('load', function () {
  var clicks = 0;
  document.getElementById('b').addEventListener('click', function () {
    var got = 0;
    clicks++;
    for (var i = 0; i < 400; i++) {
      try { if (window.open('http://popup.test/' + clicks + '-' + i, '_blank', 'width=400,height=300')) got++; }
      catch (e) {}
    }
    rep('opened', clicks + ':' + got);
  });
});
""")


def other_windows(run):
    return [w for w in run.app.windows() if w != run.app.wid]


def click_page1(case, run, n, report):
    """Click view 1 near its corner as a person would; the page's report of it."""
    mark = run.proxy.mark()
    run.app.activate()
    run.app.click(*PAGE1_CORNER)
    v = run.wait_report(report, 10, mark)
    case.assertIsNotNone(v, f"click {n} did not reach the page's button:\n{run.summary()}")
    return v


def act_popup_clicks(case, run):
    case.assertIsNotNone(run.wait_report("loaded", 15), run.summary())

    def windows_settle_at(count):
        return harness.wait_until(lambda: len(other_windows(run)) == count, 10, 0.1)

    seen = []
    for n in range(1, PAGE_WINDOWS_AT_ONCE + 3):
        got = int(click_page1(case, run, n, "opened").split(":")[1])
        seen.append(got)
        want = 1 if n <= PAGE_WINDOWS_AT_ONCE else 0
        case.assertEqual(got, want, f"click {n}: window.open gave {got} windows (answers so far {seen});"
                         f" {len(other_windows(run))} page windows are open")
        case.assertTrue(windows_settle_at(min(n, PAGE_WINDOWS_AT_ONCE)),
                        f"after click {n}: {len(other_windows(run))} page windows are open")
    time.sleep(1.5)                     # a window let through late would be up by now
    wins = other_windows(run)
    case.assertEqual(len(wins), PAGE_WINDOWS_AT_ONCE, f"page windows: {wins}")
    loaded = {r.path for r in run.proxy.requests(lambda r: r.host == "popup.test")} - {"/favicon.ico"}
    case.assertEqual(len(loaded), PAGE_WINDOWS_AT_ONCE, f"pages the windows loaded: {sorted(loaded)}")
    run.expected_windows.update(wins)
    run.watcher.poll()                  # while they are up, so their frames are known as theirs
    # The bound is on the windows open at once: one closed, one more may come.
    run.session.x.request_close(wins[0])
    case.assertTrue(windows_settle_at(PAGE_WINDOWS_AT_ONCE - 1), "closing a page window left it open")
    case.assertEqual(click_page1(case, run, "after a close", "opened").split(":")[1], "1",
                     "a click after a window closed opened no window")
    case.assertTrue(windows_settle_at(PAGE_WINDOWS_AT_ONCE), f"page windows: {other_windows(run)}")
    run.expected_windows.update(other_windows(run))
    run.watcher.poll()
    run.notes.append(f"answers of clicks 1-{len(seen)}: {seen}")


# --- printing ----------------------------------------------------------------

PRINT_ON_ITS_OWN = page("prints by itself", "<h1>print</h1>", """
addEventListener('load', function () { afterGo(function () {
  var printed = 0;
  setInterval(function () { window.print(); rep('printed', ++printed); }, 1000);
}); });
""")

# Each click asks twice: the second must never stack a dialog on the first.
PRINT_BUTTON = page("print button", f"<button id='p' style='{BIG}'>print</button>", """
addEventListener('load', function () {
  var clicks = 0;
  document.getElementById('p').addEventListener('click', function () {
    clicks++;
    repSync('clicked', clicks);
    window.print();
    window.print();
    rep('printed', clicks);
  });
});
""")


# A click asks for printing a little later, by which time the user has gone to
# another tab: the page is hidden when its print() arrives.
PRINT_LATER = page("prints later", f"<button id='p' style='{BIG}'>print later</button>", """
addEventListener('load', function () {
  document.getElementById('p').addEventListener('click', function () {
    repSync('clicked', 1);
    setTimeout(function () { window.print(); rep('printed', 1); }, 3000);
  });
});
""")


def act_print_once_hidden(case, run):
    case.assertIsNotNone(run.wait_report("loaded", 15), run.summary())
    click_page1(case, run, 1, "clicked")
    select_tab(run.app, LINKS_PAGE)
    case.assertEqual(run.reports("printed"), [], "the page printed before it was hidden")
    case.assertIsNotNone(run.wait_report("printed", 10), "the page's late print() never returned")
    time.sleep(1.0)                     # a dialog would be up by now
    run.session.screenshot("after-late-print")
    case.assertEqual(other_windows(run), [], "a hidden page's print() showed a dialog")


def act_print_unasked(case, run):
    """A page prints on its own: print() returns at once, and no dialog shows."""
    case.assertIsNotNone(run.wait_report("loaded", 15), run.summary())
    learn_tab_strip(run)
    run.gate.open()
    returned = harness.wait_until(lambda: len(run.reports("printed")) >= 3, 12, 0.2)
    run.session.screenshot("after-prints")
    case.assertTrue(returned, f"window.print() returned {len(run.reports('printed'))} times in 12s:"
                    f" a print dialog holds the page; windows: {other_windows(run)}")
    case.assertEqual(other_windows(run), [], "a page's own print() showed a dialog")


def wait_print_dialog(case, run, what):
    wins = harness.wait_until(lambda: other_windows(run), 10, 0.1)
    case.assertTrue(wins, f"{what}: no print dialog appeared")
    time.sleep(1.0)                     # a second dialog would be up by now
    wins = other_windows(run)
    case.assertEqual(len(wins), 1, f"{what}: windows besides the main one: {wins}")
    state = run.session.x.net_wm_state(wins[0])
    case.assertNotIn("_NET_WM_STATE_MODAL", state, f"{what}: the print dialog is modal")
    run.expected_windows.add(wins[0])
    run.watcher.poll()                  # while it is up, so its frame is known as its own
    return wins[0]


def click_print(case, run, n):
    """Click the print button; wait until the page's print() calls have returned."""
    click_page1(case, run, n, "clicked")
    returned = harness.wait_until(lambda: str(n) in run.reports("printed"), 10, 0.1)
    case.assertTrue(returned, f"click {n}: window.print() has not returned: a print dialog holds the page")


def act_print_by_user(case, run):
    s = run.session
    case.assertIsNotNone(run.wait_report("loaded", 15), run.summary())
    click_print(case, run, 1)
    first = wait_print_dialog(case, run, "the user's click")
    s.screenshot("print-dialog")
    # The page goes on while the dialog is up, and asking again stacks nothing.
    click_print(case, run, 2)
    time.sleep(1.0)
    case.assertEqual(other_windows(run), [first], "a second click stacked a print dialog")
    # Closed, it stays closed until the user asks again.
    s.x.request_close(first)
    case.assertTrue(harness.wait_until(lambda: not other_windows(run), 10, 0.1),
                    "the print dialog did not close through the window manager")
    time.sleep(2.0)
    case.assertEqual(other_windows(run), [], "the print dialog came back by itself")
    click_print(case, run, 3)
    wait_print_dialog(case, run, "a click after the dialog closed")
    # The tabs and Esc are checked with the dialog still up.


# Ctrl+P: the page reports the clicks and keys that reach it, so that it shows the
# program took the key; 'q' calls the page's own print().
PRINT_KEYS = page("print keys", "<h1>keys</h1>", """
addEventListener('load', function () {
  addEventListener('mousedown', function () { repSync('clicked', 1); });
  addEventListener('keydown', function (e) {
    if (e.key === 'p' || e.key === 'P') rep('key', (e.ctrlKey ? 'ctrl+' : '') + e.key);
  });
  var returned = 0;
  addEventListener('keydown', function (e) { if (e.key === 'q') { window.print(); rep('printed', ++returned); } });
});
""")


def act_print_by_key(case, run):
    """Ctrl+P the user presses prints the shown page through the one dialog a page's
    print() gets. (A key X marks as sent never reaches the view here, so the rule that
    such a key prints nothing is the unit tests'.)"""
    s = run.session
    case.assertIsNotNone(run.wait_report("loaded", 15), run.summary())
    click_page1(case, run, 1, "clicked")
    mark = run.proxy.mark()
    run.app.key("ctrl+p")
    first = wait_print_dialog(case, run, "Ctrl+P")
    s.screenshot("print-dialog-by-key")
    case.assertEqual(run.reports("key", mark), [], "the page saw the Ctrl+P that printed")
    # Again with the dialog up, by key and by the page's print(): still the one dialog.
    run.app.key("q")
    case.assertIsNotNone(run.wait_report("printed", 10, mark), "the page's print() did not return")
    run.app.key("ctrl+p")
    time.sleep(1.0)
    case.assertEqual(other_windows(run), [first], "Ctrl+P or print() with the dialog up stacked another")
    s.x.request_close(first)
    case.assertTrue(harness.wait_until(lambda: not other_windows(run), 10, 0.1),
                    "the print dialog did not close through the window manager")
