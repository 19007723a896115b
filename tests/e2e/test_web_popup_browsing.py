#!/usr/bin/python3
"""A window that a page opened browses as the page views do: back, reload and
zoom by their keys, and none of it reaches the view that opened it."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import close_with_escape  # noqa: E402
from web_fixtures import (  # noqa: E402
    PLACE_A, PLACE_D, at, beacons, beacons_during, click_in_view, current_doc, page, page_requests, serve_start_pages,
    wait_beacons, wait_other_windows)

POPUP_HOST = "popup.test"
WIDTH_BEACON = "<script>window.extraBeacon = function () { return '&iw=' + window.innerWidth; };</script>"


def start_page(view):
    return page(f"view{view}", body=at("a", PLACE_A, f"href='http://{POPUP_HOST}/first' target='_blank'", "open"))


def popup_page(req):
    name = req.path.strip("/")
    return harness.Response.html(page(name, head=WIDTH_BEACON,
                                      body=at("a", PLACE_A, f"href='http://{POPUP_HOST}/second'", "next")))


class PopupBrowsing(harness.QuendalTestCase):
    def test_back_reload_and_zoom_in_a_page_window(self):
        s = self.session()
        serve_start_pages(s.proxy, start_page)
        s.proxy.route(POPUP_HOST, None, popup_page)
        app = self.launch(s)
        opener = current_doc(s.proxy, "view1", 30)
        self.assertTrue(opener, s.proxy.summary())
        click_in_view(app, PLACE_A)
        wins = wait_other_windows(app, 1, 15)
        self.assertEqual(len(wins), 1, wins)
        win = wins[0]
        self.assertTrue(wait_beacons(s.proxy, "first", 1, 15), s.proxy.summary())

        cx, cy, _, _ = s.x.client_geometry(win)

        def in_popup(place):
            s.x.request_activate(win)
            harness.wait_until(lambda: s.x.active_window() == win, 5)
            x, y, w, h = place
            s.click(cx + x + w // 2, cy + y + h // 2)

        def key(keys):
            s.x.request_activate(win)
            harness.wait_until(lambda: s.x.active_window() == win, 5)
            s.key(keys)

        mark = s.proxy.mark()
        in_popup(PLACE_A)
        self.assertTrue(wait_beacons(s.proxy, "second", 1, 15, mark), s.proxy.summary())

        mark = s.proxy.mark()
        key("alt+Left")
        got = wait_beacons(s.proxy, "first", 1, 15, mark)
        self.assertTrue(got, f"Alt+Left did not go back in the window:\n{s.proxy.summary()}")
        doc = got[-1]["doc"]

        in_popup(PLACE_D)
        mark = s.proxy.mark()
        key("F5")
        got = wait_beacons(s.proxy, "first", 1, 15, mark)
        self.assertTrue(got and got[-1]["doc"] != doc, "F5 did not reload the window's page")
        self.assertEqual(len(page_requests(s.proxy, POPUP_HOST, "/first", mark)), 1)
        width = int(got[-1]["iw"])

        mark = s.proxy.mark()
        key("ctrl+plus")
        zoomed = harness.wait_until(
            lambda: (lambda b: b and abs(int(b[-1]["iw"]) - width / 1.1) <= 1.5)(beacons(s.proxy, "first", mark)), 10)
        self.assertTrue(zoomed, f"Ctrl+plus did not zoom the window's page from width {width}: "
                        f"{[b['iw'] for b in beacons(s.proxy, 'first', mark)][-3:]}")

        # The view that opened the window kept its document all along.
        self.assertTrue(beacons_during(s.proxy, "view1", 1.0), "the opening view's page stopped")
        self.assertEqual({b["doc"] for b in beacons(s.proxy, "view1")}, {opener},
                         "the opening view's page was reloaded or left")
        s.x.request_close(win)
        harness.wait_until(lambda: win not in app.windows(), 10)
        self.assertEqual(close_with_escape(app), 0)


if __name__ == "__main__":
    harness.main()
