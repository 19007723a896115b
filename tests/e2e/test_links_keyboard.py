#!/usr/bin/python3
"""Links page from the keyboard: Space or Enter on the focused button opens
its address once, and Tab reaches every button in turn."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from links_fixtures import links, TAB_ORDER, new_requests, open_links_page, wait_focus  # noqa: E402


class KeysOnFocusedButton(harness.QuendalTestCase):
    def test_space_and_enter_activate_the_focused_button_once(self):
        s = self.session()
        app, _ = open_links_page(self, s)
        address = links()["按钮5"][1]
        for key in ("space", "Return", "space"):
            with self.subTest(key=key):
                got, tree = wait_focus(app, "按钮5")
                self.assertEqual(got, "按钮5", "focus after selecting the links page: " +
                                 ("; ".join(map(str, tree.focused())) or "nowhere"))
                before = len(s.browser.calls())
                app.key(key)
                self.assertEqual(new_requests(s.browser, before, 1), [address])
        # Activating must not move the focus, or a second press would open another site.
        got, _ = wait_focus(app, "按钮5")
        self.assertEqual(got, "按钮5")


class TabCycle(harness.QuendalTestCase):
    def test_tab_reaches_each_button_in_turn_and_space_opens_it(self):
        s = self.session()
        app, _ = open_links_page(self, s)
        got, _ = wait_focus(app, "按钮5")
        self.assertEqual(got, "按钮5")
        # From 按钮5 Tab wraps to 按钮1 and then walks the row back to 按钮5.
        for name in TAB_ORDER:
            with self.subTest(tab_to=name):
                before = len(s.browser.calls())
                app.key("Tab")
                got, tree = wait_focus(app, name)
                self.assertEqual(got, name, "focus: " + ("; ".join(map(str, tree.focused())) or "nowhere"))
                self.assertEqual(new_requests(s.browser, before, 0), [],
                                 "moving the focus opened something")
                if name == "按钮2":
                    s.screenshot("focus-on-button2")
                app.key("space")
                self.assertEqual(new_requests(s.browser, before, 1), [links()[name][1]])

        # Backwards as well, and Enter on a button reached that way.
        before = len(s.browser.calls())
        app.key("shift+Tab", "shift+Tab")
        got, tree = wait_focus(app, "按钮3")
        self.assertEqual(got, "按钮3", "focus: " + ("; ".join(map(str, tree.focused())) or "nowhere"))
        app.key("Return")
        self.assertEqual(new_requests(s.browser, before, 1), [links()["按钮3"][1]])


if __name__ == "__main__":
    harness.main()
