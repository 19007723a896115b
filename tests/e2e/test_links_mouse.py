#!/usr/bin/python3
"""Links page with the mouse: each button hands the desktop's default
browser its own address, once per click, and nothing else on the page opens
anything."""

import os
import sys
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from links_fixtures import links, centre, new_requests, open_links_page  # noqa: E402
from quendal_ui import PAGE3_BUTTONS, page3_buttons, park_pointer  # noqa: E402


class ClickingButtons(harness.QuendalTestCase):
    def test_each_button_opens_its_own_address_once(self):
        s = self.session()
        app, tree = open_links_page(self, s)
        placed = page3_buttons(app, tree)
        for name, (caption, address) in links().items():
            with self.subTest(button=name, caption=caption):
                # The address must belong to the caption a person reads.
                self.assertEqual(placed[name].name, caption)
                before = len(s.browser.calls())
                app.click(*centre(PAGE3_BUTTONS[name]))
                self.assertEqual(new_requests(s.browser, before, 1), [address])
        s.screenshot("after-five-clicks")
        self.assertTrue(app.alive())

    def test_repeated_clicks_each_make_a_request(self):
        s = self.session()
        app, _ = open_links_page(self, s)
        b3 = links()["按钮3"][1]
        where = app.to_screen(*centre(PAGE3_BUTTONS["按钮3"]))

        before = len(s.browser.calls())
        s.click(*where)
        s.browser.wait_for(lambda c: len(c) > before)
        s.click(*where)
        self.assertEqual(new_requests(s.browser, before, 2), [b3, b3], "two separate clicks")

        before = len(s.browser.calls())
        s.click(*where, repeat=2)
        self.assertEqual(new_requests(s.browser, before, 2), [b3, b3], "a double click")

        # Two buttons one right after the other: both requests, neither lost.
        # The two launches race each other, so their order is not fixed.
        before = len(s.browser.calls())
        app.click(*centre(PAGE3_BUTTONS["按钮1"]))
        app.click(*centre(PAGE3_BUTTONS["按钮4"]))
        self.assertEqual(Counter(new_requests(s.browser, before, 2)),
                         Counter([links()["按钮1"][1], links()["按钮4"][1]]))

    def test_small_button_answers_to_its_whole_area_and_nowhere_else(self):
        s = self.session()
        app, _ = open_links_page(self, s)
        x, y, w, h = PAGE3_BUTTONS["按钮5"]
        address = links()["按钮5"][1]
        inside = {
            "top-left corner": (x + 1, y + 1),
            "top-right corner": (x + w - 2, y + 1),
            "bottom-left corner": (x + 1, y + h - 2),
            "bottom-right corner": (x + w - 2, y + h - 2),
        }
        outside = {
            "left of it": (x - 2, y + h // 2),
            "right of it": (x + w + 1, y + h // 2),
            "above it": (x + w // 2, y - 2),
            "below it": (x + w // 2, y + h + 1),
        }
        for where, point in inside.items():
            with self.subTest(where=where):
                before = len(s.browser.calls())
                app.click(*point)
                self.assertEqual(new_requests(s.browser, before, 1), [address])
        before = len(s.browser.calls())
        for where, point in outside.items():
            app.click(*point)
        park_pointer(s)
        self.assertEqual(new_requests(s.browser, before, 0), [],
                         "a click just outside 按钮5 opened something")

    def test_clicks_away_from_the_buttons_open_nothing(self):
        s = self.session()
        app, _ = open_links_page(self, s)
        places = {
            "gap between 按钮1 and 按钮2": (180, 68),
            "gap between 按钮4 and 按钮5": (744, 88),
            "strip above the picture": (600, 124),
            "透明标签2": (100, 120),
            "picture": (300, 300),
            "picture box's fill": (780, 520),
            "透明标签1": (740, 584),
        }
        before = len(s.browser.calls())
        for where, point in places.items():
            app.click(*point)
        # Pressed on a button and released off it is no click; nor is the reverse.
        bx, by = app.to_screen(*centre(PAGE3_BUTTONS["按钮2"]))
        off = app.to_screen(300, 124)
        s.move_pointer(bx, by)
        s.xdotool("mousedown", 1)
        s.move_pointer(*off)
        s.xdotool("mouseup", 1)
        s.xdotool("mousedown", 1)
        s.move_pointer(bx, by)
        s.xdotool("mouseup", 1)
        park_pointer(s)
        self.assertEqual(new_requests(s.browser, before, 0), [])
        # The page is still live: a real click after all that works.
        app.click(*centre(PAGE3_BUTTONS["按钮2"]))
        self.assertEqual(new_requests(s.browser, before, 1), [links()["按钮2"][1]])


if __name__ == "__main__":
    harness.main()
