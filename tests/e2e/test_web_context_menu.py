#!/usr/bin/python3
"""The view's context menu keeps the engine's entries and adds one that hands
a link, or the page itself, to the desktop's default browser."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import close_with_escape, select_tab  # noqa: E402
from web_fixtures import (  # noqa: E402
    PLACE_A, PLACE_B, PLACE_D, VIEW_ORIGIN, at, beacons, current_doc, page, serve_start_pages)

LINK = "http://elsewhere.test/some/page?q=1&r=2"
OPEN_LINK = "在默认浏览器中打开链接"
OPEN_PAGE = "在默认浏览器中打开本页"
# The desktop passes the address as one argument of the browser's command, and the
# kernel takes none of 131072 bytes or more with its NUL.
ARGUMENT_LIMIT = 131072


def long_link(size):
    head = "http://elsewhere.test/long?q="
    return head + "x" * (size - len(head))


def start_page(view):
    return page(f"view{view}", body=at("a", PLACE_A, f"href='{LINK}'", "link"))


def menu_items(tree):
    return [n for n in tree if n.role in ("menu-item", "check-menu-item") and n.showing]


class ContextMenu(harness.QuendalTestCase):
    def open_menu(self, app, place):
        x, y, w, h = place
        app.activate()
        app.click(VIEW_ORIGIN[0] + x + w // 2, VIEW_ORIGIN[1] + y + h // 2, button=3)
        return menu_items(app.wait_look(lambda t: len(menu_items(t)) > 1, 10))

    def choose(self, s, app, place, entry, what):
        items = self.open_menu(app, place)
        names = [n.name for n in items]
        s.screenshot(what)
        ours = [n for n in items if n.name == entry]
        self.assertEqual(len(ours), 1, f"{what}: menu {names}")
        before = len(s.browser.calls())
        s.click(*ours[0].center)
        calls = s.browser.wait_for(lambda c: len(c) > before, 10)
        time.sleep(1.0)
        return names, s.browser.calls()[before:] or calls[before:]

    def test_link_and_page_go_to_the_default_browser(self):
        for view in (1, 2):
            with self.subTest(view=view):
                s = self.session(label=f"view{view}")
                serve_start_pages(s.proxy, start_page)
                app = self.launch(s)
                self.assertTrue(current_doc(s.proxy, f"view{view}", 30), s.proxy.summary())
                if view == 2:
                    select_tab(app, 1)

                names, opened = self.choose(s, app, PLACE_A, OPEN_LINK, f"view{view}-link-menu")
                self.assertEqual(opened, [LINK])
                # The engine's own entries for a link are still there, ours beside its ways to open it.
                self.assertEqual([n for n in names if n != OPEN_LINK],
                                 ["Open Link", "Open Link in New Window", "Download Linked File", "Copy Link Location"])
                self.assertEqual(names.index(OPEN_LINK), names.index("Open Link in New Window") + 1, names)
                self.assertNotIn(OPEN_PAGE, names)

                here = beacons(s.proxy, f"view{view}")[-1]["href"]
                names, opened = self.choose(s, app, PLACE_D, OPEN_PAGE, f"view{view}-page-menu")
                self.assertEqual(opened, [here])
                self.assertEqual(names[-1], OPEN_PAGE, names)
                self.assertIn("Reload", names)
                self.assertNotIn(OPEN_LINK, names)
                # The view stays where it was.
                self.assertEqual(beacons(s.proxy, f"view{view}")[-1]["href"], here)
                self.assertEqual(close_with_escape(app), 0)
                app.end()

    def test_a_link_too_long_for_the_desktop_is_not_offered(self):
        fits, too_long = long_link(ARGUMENT_LIMIT - 1), long_link(ARGUMENT_LIMIT)
        s = self.session()
        serve_start_pages(s.proxy, lambda view: page(f"view{view}", body=(
            at("a", PLACE_A, f"href='{fits}'", "fits") + at("a", PLACE_B, f"href='{too_long}'", "too long"))))
        app = self.launch(s)
        self.assertTrue(current_doc(s.proxy, "view1", 30), s.proxy.summary())
        # The longest address the desktop can pass reaches the browser whole.
        _, opened = self.choose(s, app, PLACE_A, OPEN_LINK, "longest-link-menu")
        self.assertEqual([len(a) for a in opened], [len(fits)])
        self.assertEqual(opened, [fits])
        # One byte more would start nothing: the entry is left out, the engine's own stay.
        names = [n.name for n in self.open_menu(app, PLACE_B)]
        s.screenshot("too-long-link-menu")
        self.assertNotIn(OPEN_LINK, names)
        self.assertIn("Copy Link Location", names)
        s.key("Escape")
        time.sleep(1.0)
        self.assertTrue(app.alive(), "Esc closing the menu ended the program")
        self.assertEqual(close_with_escape(app), 0)


if __name__ == "__main__":
    harness.main()
