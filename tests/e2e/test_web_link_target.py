#!/usr/bin/python3
"""While the pointer is over a link, where it goes shows in a small bubble at
the bottom-left of the view's own area, shortened in the middle when long,
and the bubble goes when the pointer leaves the link or a navigation starts."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import WEB_VIEW_ROLES, close_with_escape, on_screen, park_pointer  # noqa: E402
from web_fixtures import (  # noqa: E402
    serve_start_pages, PLACE_A, PLACE_B, PLACE_C, VIEW_ORIGIN, at, click_in_view, current_doc, page, reports,
    wait_beacons, wait_other_windows)

SHORT = "http://next.test/short"
LONG = "http://next.test/" + "/".join(f"part{i:02d}" for i in range(40)) + "?end=here"


def links_page(view):
    return page(f"view{view}", body=(
        at("a", PLACE_A, f"href='{SHORT}' onmouseover=\"note('over', 'short')\"", "short")
        + at("a", PLACE_B, f"href='{LONG}' onmouseover=\"note('over', 'long')\"", "long")
        + at("a", PLACE_C, "href='http://popup.test/window' target='_blank'", "window")))


def centre_of(place):
    x, y, w, h = place
    return VIEW_ORIGIN[0] + x + w // 2, VIEW_ORIGIN[1] + y + h // 2


def bubbles(tree):
    """Labels on screen that show an address."""
    return [n for n in tree.by_role("label") if n.showing and n.name.startswith("http")]


class LinkTarget(harness.QuendalTestCase):
    def test_bubble_shows_the_address_at_the_bottom_left_and_goes(self):
        s = self.session()
        serve_start_pages(s.proxy, links_page)
        app = self.launch(s)
        self.assertTrue(current_doc(s.proxy, "view1", 30), s.proxy.summary())
        park_pointer(s)
        self.assertEqual(bubbles(app.look()), [], "a bubble before any link was hovered")
        view = on_screen(app, app.look(), *WEB_VIEW_ROLES)[0]
        vx, vy, vw, vh = view.extents

        for what, place, check in (
                ("short", PLACE_A, lambda name: self.assertEqual(name, SHORT)),
                ("long", PLACE_B, self.assert_elided)):
            with self.subTest(link=what):
                mark = s.proxy.mark()
                s.move_pointer(*app.to_screen(*centre_of(place)))
                self.assertTrue(harness.wait_until(
                    lambda: any(r["v"] == what for r in reports(s.proxy, "note", "view1", mark)), 10),
                    f"the page never saw the pointer over the {what} link")
                tree = app.wait_look(lambda t: len(bubbles(t)) == 1)
                shown = bubbles(tree)
                self.assertEqual(len(shown), 1, tree.describe(("label",)))
                check(shown[0].name)
                bx, by, bw, bh = shown[0].extents
                # Inside the view, at its left and bottom edges (within the bubble's padding), and far from
                # filling it.
                where = f"bubble's text {shown[0].extents} in view {view.extents}"
                self.assertTrue(0 <= bx - vx <= 12, where)
                self.assertTrue(0 <= (vy + vh) - (by + bh) <= 6, where)
                self.assertLess(bw, vw * 0.75, f"bubble {shown[0].extents} in view {view.extents}")
                s.screenshot(f"over-{what}")
                # Off the link onto the page's empty part: the bubble goes.
                s.move_pointer(*app.to_screen(VIEW_ORIGIN[0] + 400, VIEW_ORIGIN[1] + 400))
                tree = app.wait_look(lambda t: not bubbles(t))
                self.assertEqual(bubbles(tree), [], "the bubble stayed after the pointer left the link")
        self.assertEqual(close_with_escape(app), 0)

    def test_the_bubble_goes_when_the_link_is_followed(self):
        s = self.session()
        serve_start_pages(s.proxy, links_page)
        # The next page has nothing under the pointer, which stays where it clicked.
        s.proxy.route("next.test", None, page("next", body="<p>next</p>"))
        app = self.launch(s)
        self.assertTrue(current_doc(s.proxy, "view1", 30), s.proxy.summary())
        mark = s.proxy.mark()
        s.move_pointer(*app.to_screen(*centre_of(PLACE_A)))
        self.assertTrue(harness.wait_until(
            lambda: any(r["v"] == "short" for r in reports(s.proxy, "note", "view1", mark)), 10),
            "the page never saw the pointer over the link")
        tree = app.wait_look(lambda t: len(bubbles(t)) == 1)
        self.assertEqual([n.name for n in bubbles(tree)], [SHORT], tree.describe(("label",)))
        click_in_view(app, PLACE_A)
        self.assertTrue(wait_beacons(s.proxy, "next", 1, 15, mark), s.proxy.summary())
        tree = app.wait_look(lambda t: not bubbles(t), 5)
        s.screenshot("followed")
        self.assertEqual([n.name for n in bubbles(tree)], [], "the bubble stayed over the next page")
        self.assertEqual(close_with_escape(app), 0)

    def test_a_page_window_shows_the_bubble_in_its_own_area(self):
        s = self.session()
        serve_start_pages(s.proxy, links_page)
        s.proxy.route("popup.test", None, page("window", body=at(
            "a", PLACE_A, f"href='{SHORT}' onmouseover=\"note('over', 'window')\"", "short")))
        app = self.launch(s)
        self.assertTrue(current_doc(s.proxy, "view1", 30), s.proxy.summary())
        mark = s.proxy.mark()
        click_in_view(app, PLACE_C)
        wins = wait_other_windows(app, 1, 15)
        self.assertEqual(len(wins), 1, f"windows besides the main one: {wins}")
        self.assertTrue(wait_beacons(s.proxy, "window", 1, 15, mark), s.proxy.summary())
        x, y, w, h = s.x.client_geometry(wins[0])
        s.x.request_activate(wins[0])
        harness.wait_until(lambda: s.x.active_window() == wins[0], 5)
        ax, ay, aw, ah = PLACE_A
        s.move_pointer(x + ax + aw // 2, y + ay + ah // 2)
        self.assertTrue(harness.wait_until(
            lambda: any(r["v"] == "window" for r in reports(s.proxy, "note", "window", mark)), 10),
            "the window's page never saw the pointer over its link")
        tree = app.wait_look(lambda t: len(bubbles(t)) == 1)
        shown = bubbles(tree)
        self.assertEqual([n.name for n in shown], [SHORT], tree.describe(("label",)))
        bx, by, bw, bh = shown[0].extents
        where = f"bubble's text {shown[0].extents} in window {(x, y, w, h)}"
        self.assertTrue(0 <= bx - x <= 12 and 0 <= (y + h) - (by + bh) <= 6, where)
        s.screenshot("window-bubble")
        s.move_pointer(x + w // 2, y + h // 2)
        tree = app.wait_look(lambda t: not bubbles(t))
        self.assertEqual(bubbles(tree), [], "the window's bubble stayed after the pointer left the link")

    def assert_elided(self, name):
        self.assertLess(len(name), len(LONG))
        self.assertEqual(name.count("…"), 1, name)
        head, tail = name.split("…")
        self.assertTrue(LONG.startswith(head) and len(head) > 10, name)
        self.assertTrue(LONG.endswith(tail) and tail.endswith("?end=here"), name)


if __name__ == "__main__":
    harness.main()
