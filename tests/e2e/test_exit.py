#!/usr/bin/python3
"""Leaving the program: Esc closes at once, and so does the window manager's
close, both with exit status 0 and without any other window showing up."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import (  # noqa: E402
    LINKS_PAGE, WEB_VIEW_ROLES, on_screen, park_pointer, select_tab, wait_focused_button)

EXIT_TIMEOUT = 10.0


class ExitCase(harness.QuendalTestCase):
    def close_and_watch(self, s, app, close):
        """Run close(), then wait for the process to end while recording any
        window that gets mapped meanwhile. Returns (status, seconds, mapped)."""
        watcher = harness.WindowWatcher(s.display)
        self.addCleanup(watcher.close)
        t0 = time.monotonic()
        close()
        status = None
        while time.monotonic() - t0 < EXIT_TIMEOUT:
            watcher.poll()
            status = app.wait_exit(0.05)
            if status is not None:
                break
        took = time.monotonic() - t0
        mapped = watcher.watch_for(0.3) if status is not None else watcher.poll()
        if status is None:
            s.screenshot("still-running")
        return status, took, mapped

    def assert_clean_exit(self, status, took, mapped, how):
        self.assertEqual(mapped, [], f"{how}: a window appeared while closing: {mapped}")
        self.assertIsNotNone(status, f"{how}: still running {EXIT_TIMEOUT}s later")
        self.assertEqual(status, 0, f"{how}: exit status {status}")


class EscapeKey(ExitCase):
    def test_escape_from_web_page(self):
        s = self.session()
        # Every page reports its focus, so we know the key goes to a web view.
        s.proxy.handler = harness.reporting_page
        app = self.launch(s)

        def page1_host():
            tree = app.look()
            webs = on_screen(app, tree, *WEB_VIEW_ROLES)
            if len(webs) == 1 and any(ev == "load" for _, ev, _ in s.proxy.page_events(webs[0].name)):
                return webs[0].name
            return None

        host = harness.wait_until(page1_host, 20, 0.3)
        self.assertTrue(host, "page 1's web page never loaded through the proxy:\n" + s.proxy.summary())
        app.activate()
        app.click(440, 330)          # into the page, as a person reading it would
        park_pointer(s)

        def page_focused():
            states = [v for _, ev, v in s.proxy.page_events(host) if ev == "focus"]
            return states and states[-1] == "true"

        self.assertTrue(harness.wait_until(page_focused, 5),
                        f"page 1 ({host}) does not have focus: {s.proxy.page_events(host)}")
        s.screenshot("before-escape")
        status, took, mapped = self.close_and_watch(s, app, lambda: s.key("Escape"))
        self.assert_clean_exit(status, took, mapped, "Esc on page 1")
        self.assertLess(took, 3.0, "Esc should close at once")

    def test_escape_from_links_page_button(self):
        s = self.session()
        app = self.launch(s)
        select_tab(app, LINKS_PAGE)
        park_pointer(s)
        got, tree = wait_focused_button(app, "按钮5")
        self.assertIsNotNone(got, "no page-3 button has focus: " +
                             "; ".join(str(n) for n in tree.focused()))
        status, took, mapped = self.close_and_watch(s, app, lambda: s.key("Escape"))
        self.assert_clean_exit(status, took, mapped, "Esc on page 3")
        self.assertLess(took, 3.0, "Esc should close at once")


class WindowManagerClose(ExitCase):
    def test_close_through_window_manager(self):
        ways = [
            ("alt+F4 (openbox Close)", lambda s, app: (app.activate(), s.key("alt+F4"))),
            ("_NET_CLOSE_WINDOW from a task bar", lambda s, app: s.x.request_close(app.wid)),
        ]
        for how, close in ways:
            with self.subTest(how=how):
                s = self.session(label=how)
                app = self.launch(s)
                app.wait_look(lambda t: len(t.page_tabs()) == 3)
                status, took, mapped = self.close_and_watch(s, app, lambda: close(s, app))
                self.assert_clean_exit(status, took, mapped, how)
                s.close()


if __name__ == "__main__":
    harness.main()
