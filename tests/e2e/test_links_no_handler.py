#!/usr/bin/python3
"""Links page on a desktop with no web browser: a click fails quietly, the
program carries on, and once a browser is there the buttons work again."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from links_fixtures import links, TAB_ORDER, centre, new_requests, open_links_page, wait_focus  # noqa: E402
from quendal_ui import PAGE3_BUTTONS, park_pointer  # noqa: E402

# The desktop library learns of new or removed handler files through a file
# monitor; give it a moment before the click that depends on it.
HANDLER_NOTICE = 1.0


class WithoutBrowser(harness.QuendalTestCase):
    def assert_nothing_shows(self, s, app, watcher, what):
        mapped = watcher.watch_for(2.0)
        self.assertEqual(mapped, [], f"{what}: a window appeared")
        self.assertTrue(app.alive(), f"{what}: the program is gone; output:\n{app.log_text()[-3000:]}")
        self.assertEqual(app.windows(), [app.wid], f"{what}: the program's top-level windows changed")

    def test_no_browser_from_the_start_then_one_appears(self):
        s = self.session(with_browser=False)
        app, _ = open_links_page(self, s)
        watcher = harness.WindowWatcher(s.display)
        self.addCleanup(watcher.close)

        for name in TAB_ORDER:
            app.click(*centre(PAGE3_BUTTONS[name]))
        park_pointer(s)
        self.assert_nothing_shows(s, app, watcher, "clicks without a browser")
        s.screenshot("after-failed-clicks")
        # The last click left the focus on 按钮5; the keys fail the same way.
        app.key("space", "Return")
        self.assert_nothing_shows(s, app, watcher, "Space and Enter without a browser")
        self.assertEqual(s.browser.calls(), [])

        # Still answering the keyboard, not stuck in some hidden state.
        app.key("Tab")
        got, _ = wait_focus(app, "按钮1")
        self.assertEqual(got, "按钮1", "Tab no longer moves the focus after the failed clicks")

        s.browser.install()
        time.sleep(HANDLER_NOTICE)
        for name in TAB_ORDER:
            with self.subTest(button=name):
                before = len(s.browser.calls())
                app.click(*centre(PAGE3_BUTTONS[name]))
                self.assertEqual(new_requests(s.browser, before, 1), [links()[name][1]])
        # Failed requests are dropped, not kept and replayed to the new browser.
        self.assertEqual(s.browser.calls(), [links()[n][1] for n in TAB_ORDER])

    def test_browser_goes_away_while_running_and_comes_back(self):
        s = self.session()
        app, _ = open_links_page(self, s)
        b1, b4 = links()["按钮1"][1], links()["按钮4"][1]

        app.click(*centre(PAGE3_BUTTONS["按钮1"]))
        self.assertEqual(new_requests(s.browser, 0, 1), [b1])

        s.browser.remove()
        time.sleep(HANDLER_NOTICE)
        watcher = harness.WindowWatcher(s.display)
        self.addCleanup(watcher.close)
        app.click(*centre(PAGE3_BUTTONS["按钮4"]))
        park_pointer(s)
        self.assert_nothing_shows(s, app, watcher, "click after the browser was removed")
        self.assertEqual(s.browser.calls(), [b1])

        s.browser.install()
        time.sleep(HANDLER_NOTICE)
        app.click(*centre(PAGE3_BUTTONS["按钮4"]))
        self.assertEqual(new_requests(s.browser, 1, 1), [b4])
        self.assertEqual(s.browser.calls(), [b1, b4])


if __name__ == "__main__":
    harness.main()
