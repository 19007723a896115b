#!/usr/bin/python3
"""Page keys: Ctrl+Tab / Ctrl+PageDown select the next page and Ctrl+Shift+Tab /
Ctrl+PageUp the previous one, cycling, from inside a web document as from a
button, each once per press and with the focus a click on the tab gives."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import LINKS_PAGE, TAB_NAMES, focused_button, park_pointer, selected_tabs  # noqa: E402
from web_fixtures import (  # noqa: E402
    PLACE_A, at, click_in_view, current_doc, notes, page, serve_start_pages, wait_note)

NEXT = ("ctrl+Tab", "ctrl+Next")
PREVIOUS = ("ctrl+shift+Tab", "ctrl+Prior")

# Each page notes every key that reaches its document, and when its field gets the focus.
KEY_SCRIPT = """
document.addEventListener("keydown", function (e) {
  note("key", (e.ctrlKey ? "ctrl+" : "") + (e.shiftKey ? "shift+" : "") + e.key);
}, true);
var field = document.getElementById("field");
field.addEventListener("focus", function () { note("focus", "field"); });
"""


def key_page(view):
    return page(f"view{view}", body=at("input", PLACE_A, "id='field' type='text'"), script=KEY_SCRIPT)


class PageKeys(harness.QuendalTestCase):
    def start(self):
        s = self.session()
        serve_start_pages(s.proxy, key_page)
        app = self.launch(s)
        park_pointer(s)
        # A click before page 1's document is there would land on an empty view.
        self.assertIsNotNone(current_doc(s.proxy, "view1"), "page 1's document never ran:\n" + s.proxy.summary())
        return s, app

    def press_and_expect(self, app, key, index):
        mark = app.session.proxy.mark()
        app.key(key)
        tree = app.wait_look(lambda t: selected_tabs(t) == [index])
        self.assertEqual(selected_tabs(tree), [index],
                         f"{key} should select {TAB_NAMES[index]}:\n{tree.describe(('page-tab',))}")
        return mark, tree

    def test_from_inside_a_web_document_both_ways_and_cycling(self):
        s, app = self.start()
        self.assertTrue(wait_note(s.proxy, "view1", "key", 0.1) is None)
        click_in_view(app, PLACE_A)
        self.assertTrue(wait_note(s.proxy, "view1", "focus", 20.0), s.proxy.summary())
        # Page 1 -> 2 -> 3 -> 1 forward, then 1 -> 3 -> 2 -> 1 backward; with each
        # way's two keys. A key acting twice would skip a page.
        steps = [(NEXT[0], 1), (NEXT[1], 2), (NEXT[0], 0),
                 (PREVIOUS[0], 2), (PREVIOUS[1], 1), (PREVIOUS[0], 0),
                 (NEXT[1], 1), (PREVIOUS[1], 0), (PREVIOUS[1], 2), (NEXT[1], 0)]
        for step, (key, index) in enumerate(steps):
            with self.subTest(step=step, key=key):
                self.press_and_expect(app, key, index)
        # The page keys belong to the window: no document saw one of them.
        page_keys = [n for n in notes(s.proxy, None, "key")
                     if n["v"] in ("ctrl+Tab", "ctrl+shift+Tab", "ctrl+PageDown", "ctrl+PageUp")]
        self.assertEqual(page_keys, [])
        s.screenshot("back-on-page-1")

    def test_focus_follows_the_page_as_after_a_click(self):
        s, app = self.start()
        click_in_view(app, PLACE_A)
        self.assertTrue(wait_note(s.proxy, "view1", "focus", 20.0), s.proxy.summary())
        # Into the links page backwards: its first button in focus order has the focus.
        self.press_and_expect(app, PREVIOUS[1], LINKS_PAGE)
        tree = app.wait_look(lambda t: focused_button(app, t) == "按钮5")
        self.assertEqual(focused_button(app, tree), "按钮5")
        # Tab still moves among the buttons; the page keys work from any of them.
        app.key("Tab")
        tree = app.wait_look(lambda t: focused_button(app, t) not in (None, "按钮5"))
        moved_to = focused_button(app, tree)
        self.assertNotIn(moved_to, (None, "按钮5"), "Tab no longer moves the focus")
        self.assertEqual(selected_tabs(tree), [LINKS_PAGE], "Tab alone changed the page")
        self.press_and_expect(app, NEXT[0], 0)
        # Back on page 1 the web view has the focus again: what is typed reaches its field.
        mark = s.proxy.mark()
        app.key("q")
        self.assertTrue(wait_note(s.proxy, "view1", "key", 10.0, mark, "q"),
                        "a plain key after the page switch did not reach page 1's document")
        self.press_and_expect(app, PREVIOUS[0], LINKS_PAGE)
        tree = app.wait_look(lambda t: focused_button(app, t) == "按钮5")
        self.assertEqual(focused_button(app, tree), "按钮5", "the links page's focus rule, as after a click")
        # From the links page forward wraps to page 1 and from page 1 on to page 2.
        self.press_and_expect(app, NEXT[1], 0)
        mark = self.press_and_expect(app, NEXT[1], 1)[0]
        app.key("w")
        self.assertTrue(wait_note(s.proxy, "view2", "key", 10.0, mark, "w"),
                        "a plain key after the page switch did not reach page 2's document")
        # Page 1 saw the Control key go down before the switch, but not what followed it.
        self.assertEqual([n["v"] for n in notes(s.proxy, "view1", "key", mark) if n["v"].endswith(("w", "PageDown"))],
                         [], "page 1's hidden view got a key")


if __name__ == "__main__":
    harness.main()
