#!/usr/bin/python3
"""The three tab pages: what each shows, switching between them with the
mouse, and keyboard focus on the links page."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image, ImageChops  # noqa: E402

import harness  # noqa: E402
from quendal_ui import (  # noqa: E402
    LINKS_CONTROL_ROLES, LINKS_PAGE, PAGE3_BUTTONS, PICTURE_ROLES, TAB_CONTROL, TAB_NAMES,
    TAB_STRIP_HEIGHT, WEB_VIEW_ROLES, on_screen, page3_buttons, park_pointer, select_tab,
    to_client, wait_focused_button)


def page_body(app, shot):
    """The page area (below the tab strip) cut out of a screenshot."""
    cx, cy, _, _ = app.client_geometry()
    box = (cx, cy + TAB_STRIP_HEIGHT, cx + TAB_CONTROL[2], cy + TAB_CONTROL[3])
    with Image.open(shot) as im:
        return im.convert("RGB").crop(box)


def page_settled(app, index):
    """Predicate: the tree shows what page `index` should show, nothing more."""
    def check(tree):
        links = on_screen(app, tree, *LINKS_CONTROL_ROLES)
        webs = on_screen(app, tree, *WEB_VIEW_ROLES)
        if index == LINKS_PAGE:
            return links and not webs
        return len(webs) == 1 and not links
    return check


class PageSwitching(harness.QuendalTestCase):
    def test_clicking_each_tab_shows_only_its_page(self):
        s = self.session()
        app = self.launch(s)
        web_view_of = {}
        bodies = {}
        # Every change between pages except 1 -> 3 twice over, back and forth.
        for step, index in enumerate((LINKS_PAGE, 1, 0, LINKS_PAGE, 0, 1, LINKS_PAGE)):
            with self.subTest(step=step, tab=TAB_NAMES[index]):
                select_tab(app, index)
                park_pointer(s)
                tree = app.wait_look(page_settled(app, index))
                links = on_screen(app, tree, *LINKS_CONTROL_ROLES)
                webs = on_screen(app, tree, *WEB_VIEW_ROLES)
                if index == LINKS_PAGE:
                    self.assertEqual([str(n) for n in webs], [], "a web view shows on the links page")
                    self.assertTrue(links, "links page shows none of its controls:\n" + tree.describe())
                else:
                    self.assertEqual([str(n) for n in links], [],
                                     f"links page controls show on page {index + 1}")
                    self.assertEqual(len(webs), 1,
                                     f"page {index + 1} should show one web view:\n{tree.describe()}")
                    # The same page must always bring up the same web view.
                    self.assertEqual(web_view_of.setdefault(index, webs[0].path), webs[0].path)
                shot = s.screenshot(f"page-{index + 1}")
                bodies.setdefault(index, page_body(app, shot))
        self.assertNotEqual(web_view_of.get(0), web_view_of.get(1),
                            "pages 1 and 2 show the same web view")
        for web in (0, 1):
            self.assertIsNotNone(
                ImageChops.difference(bodies[LINKS_PAGE], bodies[web]).getbbox(),
                f"page {web + 1} looks exactly like the links page")


class PageContents(harness.QuendalTestCase):
    def test_web_pages_show_one_web_view_and_no_buttons(self):
        s = self.session()
        app = self.launch(s)
        for index in (0, 1):
            with self.subTest(page=index + 1):
                select_tab(app, index)
                tree = app.wait_look(page_settled(app, index))
                webs = on_screen(app, tree, *WEB_VIEW_ROLES)
                self.assertEqual(len(webs), 1, tree.describe())
                self.assertEqual(on_screen(app, tree, "push-button"), [], tree.describe())
                x, y, w, h = to_client(app, webs[0].extents)
                tx, ty, tw, th = TAB_CONTROL
                self.assertTrue(
                    tx <= x and ty + TAB_STRIP_HEIGHT <= y and x + w <= tx + tw and y + h <= ty + th,
                    f"web view {(x, y, w, h)} is not inside the page area")

    def test_links_page_layout(self):
        s = self.session()
        app = self.launch(s)
        select_tab(app, LINKS_PAGE)
        park_pointer(s)
        tree = app.wait_look(lambda t: len(page3_buttons(app, t)) == 5)
        s.screenshot("links-page")
        buttons = on_screen(app, tree, "push-button")
        placed = page3_buttons(app, tree)
        self.assertEqual(
            sorted(placed), sorted(PAGE3_BUTTONS),
            "buttons not at their places; on screen: " +
            str([(b.name, to_client(app, b.extents)) for b in buttons]))
        self.assertEqual(len(buttons), 5, "\n".join(str(b) for b in buttons))
        for name, node in placed.items():
            with self.subTest(button=name):
                self.assertTrue(node.name.strip(), f"{name} has no caption")
        pictures = on_screen(app, tree, *PICTURE_ROLES)
        labels = on_screen(app, tree, "label")
        self.assertEqual(len(pictures), 1, "\n".join(map(str, pictures)) or tree.describe())
        self.assertEqual(len(labels), 2, "\n".join(map(str, labels)) or tree.describe())


class LinksPageFocus(harness.QuendalTestCase):
    def test_tab_and_shift_tab_between_first_and_last_button(self):
        s = self.session()
        app = self.launch(s)
        select_tab(app, LINKS_PAGE)
        park_pointer(s)
        steps = [
            (None, "按钮5"),          # selecting the page puts focus on the small button
            ("Tab", "按钮1"),
            ("shift+Tab", "按钮5"),
        ]
        for key, want in steps:
            with self.subTest(key=key, want=want):
                if key:
                    app.key(key)
                got, tree = wait_focused_button(app, want)
                self.assertEqual(
                    got, want, "focus: " + ("; ".join(str(n) for n in tree.focused()) or "nowhere"))
        s.screenshot("focus-on-button5")


if __name__ == "__main__":
    harness.main()
