#!/usr/bin/python3
"""A short run of the program built with the address and undefined-behaviour
sanitizers: both start pages load, every page is shown, Esc ends it with
status 0, and the sanitizers had nothing to say on the way."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import procs  # noqa: E402
from quendal_ui import (  # noqa: E402
    LINKS_CONTROL_ROLES, LINKS_PAGE, WEB_VIEW_ROLES, close_with_escape, on_screen, select_tab)
from web_fixtures import beacons, serve_start_pages  # noqa: E402


class SanitizedRun(harness.QuendalTestCase):
    def test_pages_and_escape_without_a_report(self):
        s = self.session()
        serve_start_pages(s.proxy)
        app = self.launch(s)
        try:
            self.visit_every_page(s, app)
        except Exception:
            # A report ends the program; what it said matters more than the step that missed it.
            if not app.alive():
                self.fail(f"the program ended with {app.proc.returncode}:\n{app.log_text()[-6000:]}")
            raise
        s.screenshot("before-escape")
        status = close_with_escape(app, timeout=30)
        self.assert_no_sanitizer_report(app)
        self.assertEqual(status, 0, f"exit status {status}:\n{app.log_text()[-3000:]}")

    def visit_every_page(self, s, app):
        for view in (1, 2):
            loaded = procs.wait_until(lambda v=view: not app.alive() or beacons(s.proxy, f"view{v}"), 60)
            self.assertTrue(loaded and app.alive(), f"view {view}'s start page never ran:\n{s.proxy.summary()}")
        for index in (1, LINKS_PAGE, 0):
            if index == LINKS_PAGE:
                def shows(tree):
                    return on_screen(app, tree, *LINKS_CONTROL_ROLES) and not on_screen(app, tree, *WEB_VIEW_ROLES)
            else:
                def shows(tree):
                    return len(on_screen(app, tree, *WEB_VIEW_ROLES)) == 1
            select_tab(app, index, timeout=20)
            tree = app.wait_look(lambda t: not app.alive() or shows(t), 20)
            self.assertTrue(app.alive() and shows(tree), f"page {index + 1} does not show:\n{tree.describe()}")


if __name__ == "__main__":
    harness.main()
