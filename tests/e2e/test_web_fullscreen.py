#!/usr/bin/python3
"""Full screen asked for by a page: the view fills the screen in a window of
its own, Esc or the page puts it back where it was, and the main window
neither moves nor changes size meanwhile; Esc then ends full screen only."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import WEB_VIEW_ROLES, close_with_escape, on_screen, select_tab, to_client  # noqa: E402
from web_fixtures import (  # noqa: E402
    serve_start_pages, PLACE_A, PLACE_B, PLACE_D, VIEW_ORIGIN, VIEW_SIZES, at, beacons_during, click_in_view,
    current_doc,
    other_windows, page, wait_note)

EXIT_PLACE = PLACE_D


def full_screen_page(view):
    return page(f"view{view}", body=(
        at("button", PLACE_A, "onclick='document.documentElement.requestFullscreen()'", "page")
        + at("video", PLACE_B, "id='clip' muted")
        + at("button", EXIT_PLACE, "onclick='document.exitFullscreen()'", "exit")),
        script=(
            # A click on the video itself asks for full screen of just the video.
            "document.getElementById('clip').addEventListener('click', function (e) {"
            "  e.target.requestFullscreen(); });"))


class FullScreen(harness.QuendalTestCase):
    def go_full_screen_and_back(self, s, app, view, what, place, leave):
        name = f"view{view}"
        before = app.outer_geometry()
        doc = current_doc(s.proxy, name, 30)
        self.assertTrue(doc, s.proxy.summary())
        mark = s.proxy.mark()
        click_in_view(app, place)
        self.assertTrue(wait_note(s.proxy, name, "fullscreen", 10, mark,
                                  value="clip" if what == "video" else "root"),
                        f"{what}: the page never went full screen")

        def full_window():
            for w in other_windows(app):
                geo = s.x.client_geometry(w)
                if geo == (0, 0, *s.screen) or "_NET_WM_STATE_FULLSCREEN" in s.x.net_wm_state(w):
                    return w
            return None

        win = harness.wait_until(full_window, 10)
        s.screenshot(f"{name}-{what}-full-screen")
        self.assertTrue(win, f"{what}: no full-screen window; others: "
                        f"{[(s.x.describe(w), s.x.client_geometry(w)) for w in other_windows(app)]}")
        harness.wait_until(lambda: s.x.client_geometry(win) == (0, 0, *s.screen), 5)
        self.assertEqual(s.x.client_geometry(win), (0, 0, *s.screen), f"{what}: full-screen window")
        self.assertEqual(s.x.pid(win), app.pid)
        self.assertEqual(app.outer_geometry(), before, f"{what}: main window moved while full screen")
        self.assertTrue(harness.wait_until(lambda: s.x.active_window() == win, 5),
                        f"{what}: the full-screen window is not the active one")
        self.assertGreater(len(beacons_during(s.proxy, name, 1.0, doc)), 0,
                           f"{what}: the page stopped in full screen")

        back = s.proxy.mark()
        leave(s)
        self.assertTrue(wait_note(s.proxy, name, "fullscreen", 10, back, value=""),
                        f"{what}: the page still thinks it is full screen")
        self.assertTrue(harness.wait_until(lambda: not other_windows(app), 10),
                        f"{what}: full-screen window still there: {other_windows(app)}")
        self.assertTrue(app.alive(), f"{what}: program ended on leaving full screen")
        self.assertEqual(app.settled_outer_geometry(), before, f"{what}: main window moved")
        # The very same page is back at its place on the page.
        tree = app.wait_look(lambda t: len(on_screen(app, t, *WEB_VIEW_ROLES)) == 1)
        webs = on_screen(app, tree, *WEB_VIEW_ROLES)
        self.assertEqual([to_client(app, n.extents) for n in webs],
                         [(*VIEW_ORIGIN, *VIEW_SIZES[view])], tree.describe())
        self.assertGreater(len(beacons_during(s.proxy, name, 1.0, doc)), 0,
                           f"{what}: the page stopped after full screen")
        s.screenshot(f"{name}-{what}-back")

    def test_full_screen_and_back(self):
        s = self.session()
        serve_start_pages(s.proxy, full_screen_page)
        app = self.launch(s)

        def esc(s):
            s.key("Escape")

        def page_exit(s):
            x, y, w, h = EXIT_PLACE
            s.click(x + w // 2, y + h // 2)     # the page fills the screen from (0, 0)

        for view, what, place, leave in (
                (1, "page", PLACE_A, esc),
                (1, "video", PLACE_B, esc),
                (1, "page-exits", PLACE_A, page_exit),
                (2, "page", PLACE_A, esc)):
            with self.subTest(view=view, what=what):
                if view == 2:
                    select_tab(app, 1)
                self.go_full_screen_and_back(s, app, view, what, place, leave)
        self.assertEqual(close_with_escape(app), 0, "Esc after full screen")


if __name__ == "__main__":
    harness.main()
