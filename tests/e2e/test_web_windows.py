#!/usr/bin/python3
"""Where a click in a web page leads: a link navigates inside its view; a
target=_blank link or a window.open from a click opens a window of its own,
which the page can close again, as Ctrl+W does, and the view keeps its page; a page cannot
open windows on its own."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import close_with_escape, select_tab  # noqa: E402
from web_fixtures import (  # noqa: E402
    serve_start_pages, PLACE_A, PLACE_B, PLACE_C, PLACE_D, START_HOST, START_PATH, at, beacons_during, beacons, click_in_view,
    current_doc, managed_maps, other_windows, page, page_requests, wait_beacons,
    wait_other_windows)

POPUP_HOST = "popup.test"
NEXT_HOST = "next.test"
CLOSE_PLACE = PLACE_A


def opener_page(view):
    """Three ways out of a view: a plain link, a target=_blank link and a
    button calling window.open."""
    return page(f"view{view}", body=(
        at("a", PLACE_A, f"href='http://{NEXT_HOST}/from{view}'", "link")
        + at("a", PLACE_B, f"href='http://{POPUP_HOST}/blank{view}' target='_blank'", "blank")
        + at("button", PLACE_C,
             f"onclick=\"window.open('http://{POPUP_HOST}/open{view}', 'w{view}',"
             f" 'width=640,height=420')\"", "open")))


def popup_page(req):
    name = req.path.strip("/")
    return harness.Response.html(page(
        name, title=f"Popup {name}",
        body=at("button", CLOSE_PLACE, "onclick='window.close()'", "close")))


def serve(s):
    serve_start_pages(s.proxy, opener_page)
    s.proxy.route(POPUP_HOST, None, popup_page)
    s.proxy.route(NEXT_HOST, None, lambda req: harness.Response.html(page(req.path.strip("/"))))


def show_view(app, view):
    if view == 2:
        select_tab(app, 1)


class Links(harness.QuendalTestCase):
    def test_link_navigates_inside_its_view(self):
        for view in (1, 2):
            with self.subTest(view=view):
                s = self.session(label=f"view{view}")
                serve(s)
                app = self.launch(s)
                doc = current_doc(s.proxy, f"view{view}", 30)
                self.assertTrue(doc, s.proxy.summary())
                show_view(app, view)
                mark = s.proxy.mark()
                click_in_view(app, PLACE_A)
                arrived = wait_beacons(s.proxy, f"from{view}", 1, 15, mark)
                s.screenshot(f"view{view}-after-link")
                self.assertTrue(arrived, f"the link's page never ran:\n{s.proxy.summary()}")
                self.assertEqual(arrived[0]["href"], f"http://{NEXT_HOST}/from{view}")
                self.assertEqual(other_windows(app), [], "the link opened a window")
                # The old document is gone from the view, not just covered.
                later = s.proxy.mark()
                time.sleep(1.0)
                self.assertEqual(beacons(s.proxy, f"view{view}", later, doc), [],
                                 "the page the link left still runs")
                self.assertEqual(close_with_escape(app), 0)
                app.end()


class NewWindows(harness.QuendalTestCase):
    def open_and_close(self, s, app, view, how, place, name, size=None):
        """Open a window from the view with a click, check it and the view,
        then close it from its own page."""
        doc = current_doc(s.proxy, f"view{view}", 30)
        self.assertTrue(doc, s.proxy.summary())
        mark = s.proxy.mark()
        click_in_view(app, place)
        wins = wait_other_windows(app, 1, 15)
        self.assertEqual(len(wins), 1, f"{how}: windows besides the main one: {wins}")
        win = wins[0]
        self.assertTrue(wait_beacons(s.proxy, name, 1, 15, mark),
                        f"{how}: the new window's page never ran:\n{s.proxy.summary()}")
        title = harness.wait_until(lambda: s.x.title(win) == f"Popup {name}", 10)
        s.screenshot(f"{how}-open")
        self.assertTrue(title, f"{how}: new window titled {s.x.title(win)!r}")
        self.assertEqual(s.x.pid(win), app.pid)
        x, y, w, h = s.x.client_geometry(win)
        sw, sh = s.screen
        if size:
            self.assertEqual((w, h), size, f"{how}: asked for {size}")
        else:
            self.assertTrue(480 <= w <= sw and 360 <= h <= sh, f"{how}: window is {w}x{h}")
        self.assertTrue(0 <= x and 0 <= y and x + w <= sw and y + h <= sh,
                        f"{how}: window {(x, y, w, h)} is not on the {sw}x{sh} screen")

        # The view kept its document, and nothing asked for its page again.
        count = len(beacons_during(s.proxy, f"view{view}", 1.5, doc))
        self.assertGreater(count, 0, f"{how}: view {view}'s page stopped")
        self.assertEqual(page_requests(s.proxy, START_HOST[view], START_PATH[view], mark), [])

        cx, cy, _, _ = s.x.client_geometry(win)
        s.x.request_activate(win)
        harness.wait_until(lambda: s.x.active_window() == win, 5)
        bx, by, bw, bh = CLOSE_PLACE
        s.click(cx + bx + bw // 2, cy + by + bh // 2)
        gone = harness.wait_until(lambda: not other_windows(app), 10)
        self.assertTrue(gone, f"{how}: window.close() left {other_windows(app)}")
        self.assertTrue(app.alive())
        self.assertEqual(app.windows(), [app.wid])
        self.assertGreater(len(beacons_during(s.proxy, f"view{view}", 1.0, doc)), 0,
                           f"{how}: view {view}'s page stopped when the window closed")

    def test_clicks_open_windows_and_pages_close_them(self):
        s = self.session()
        serve(s)
        app = self.launch(s)
        for view in (1, 2):
            show_view(app, view)
            for how, place, name, size in (
                    ("blank link", PLACE_B, f"blank{view}", None),
                    ("window.open", PLACE_C, f"open{view}", (640, 420))):
                with self.subTest(view=view, how=how):
                    self.open_and_close(s, app, view, f"view{view}-{how.replace(' ', '-')}",
                                        place, name, size)
        self.assertEqual(close_with_escape(app), 0)

    def test_ctrl_w_closes_a_window_a_page_opened_and_not_the_main_one(self):
        s = self.session()
        serve(s)
        app = self.launch(s)
        doc = current_doc(s.proxy, "view1", 30)
        self.assertTrue(doc, s.proxy.summary())
        # Twice: the first window's owner went cleanly, and the page may open the next.
        for n in (1, 2):
            with self.subTest(window=n):
                mark = s.proxy.mark()
                click_in_view(app, PLACE_B)
                wins = wait_other_windows(app, 1, 15)
                self.assertEqual(len(wins), 1, f"window {n}: windows besides the main one: {wins}")
                self.assertTrue(wait_beacons(s.proxy, "blank1", 1, 15, mark),
                                f"window {n}: its page never ran:\n{s.proxy.summary()}")
                s.x.request_activate(wins[0])
                self.assertTrue(harness.wait_until(lambda: s.x.active_window() == wins[0], 5))
                s.key("ctrl+w")
                gone = harness.wait_until(lambda: not other_windows(app), 10)
                s.screenshot(f"after-ctrl-w-{n}")
                self.assertTrue(gone, f"window {n}: Ctrl+W left {other_windows(app)}")
                self.assertTrue(app.alive())
                self.assertEqual(app.windows(), [app.wid])
        # In the main window's page the key is the page's: the window and its page stay.
        click_in_view(app, PLACE_D)
        app.key("ctrl+w")
        self.assertGreater(len(beacons_during(s.proxy, "view1", 1.5, doc)), 0, "view 1's page stopped after Ctrl+W")
        self.assertTrue(app.alive(), "Ctrl+W in the main window ended the program")
        self.assertEqual(app.windows(), [app.wid])
        self.assertEqual(close_with_escape(app), 0)

    def test_page_cannot_open_a_window_by_itself(self):
        s = self.session()
        for view, host in START_HOST.items():
            s.proxy.route(host, None, page(f"view{view}", script=(
                f"window.open('http://{POPUP_HOST}/load{view}');"
                f"setTimeout(function () {{ window.open('http://{POPUP_HOST}/later{view}'); }}, 500);")))
        s.proxy.route(POPUP_HOST, None, popup_page)
        watcher = harness.WindowWatcher(s.display)
        self.addCleanup(watcher.close)
        app = self.launch(s)
        for view in (1, 2):
            self.assertTrue(wait_beacons(s.proxy, f"view{view}", 1, 30), s.proxy.summary())
        watcher.watch_for(3.0)
        s.screenshot("no-popups")
        self.assertEqual(page_requests(s.proxy, POPUP_HOST), [])
        self.assertEqual(other_windows(app), [])
        self.assertEqual(
            [m for m in managed_maps(watcher)
             if app.wid not in [int(c["id"], 16) for c in m["clients"]]], [])
        self.assertEqual(close_with_escape(app), 0)


if __name__ == "__main__":
    harness.main()
