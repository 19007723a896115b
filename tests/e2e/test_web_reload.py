#!/usr/bin/python3
"""F5 and Ctrl+R reload a view's page; Ctrl+F5 and Ctrl+Shift+R reload it
bypassing the cache: each reload reaches the network, and only the bypassing
ones ask past the cache, for the page and for what it holds."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import close_with_escape, select_tab  # noqa: E402
from web_fixtures import (  # noqa: E402
    START_HOST, START_PATH, click_in_view, current_doc, page, page_requests, PLACE_D, serve_start_pages,
    wait_beacons)

STYLE_HOST = "static.test"
# Kept for an hour: only a reload past the cache asks for it again.
LONG_LIVED = {"Cache-Control": "max-age=3600"}


def start_page(view):
    return harness.Response.html(
        page(f"view{view}", head=f"<link rel='stylesheet' href='http://{STYLE_HOST}/v{view}.css'>"),
        headers=dict(LONG_LIVED))


def past_cache(req):
    return "no-cache" in (req.header("Cache-Control", "") + req.header("Pragma", "")).lower()


class Reload(harness.QuendalTestCase):
    def test_each_reload_key_reaches_the_network(self):
        for view in (1, 2):
            with self.subTest(view=view):
                self.run_view(view)

    def run_view(self, view):
        s = self.session(label=f"view{view}")
        serve_start_pages(s.proxy, start_page)
        s.proxy.route(STYLE_HOST, None, harness.Response(body=b"body{color:#123}", content_type="text/css",
                                                        headers=dict(LONG_LIVED)))
        app = self.launch(s)
        name = f"view{view}"
        doc = current_doc(s.proxy, name, 30)
        self.assertTrue(doc, s.proxy.summary())
        if view == 2:
            select_tab(app, 1)
        # The focus in the page, as after a click on it.
        click_in_view(app, PLACE_D)
        for keys, bypass in (("F5", False), ("ctrl+r", False), ("ctrl+F5", True), ("ctrl+shift+r", True)):
            mark = s.proxy.mark()
            app.key(keys)
            got = wait_beacons(s.proxy, name, 1, 15, mark)
            loads = page_requests(s.proxy, START_HOST[view], START_PATH[view], mark)
            styles = s.proxy.since(mark, lambda r: r.host == STYLE_HOST)
            self.assertTrue(got, f"{keys}: the page did not come again:\n{s.proxy.summary()}")
            self.assertNotEqual(got[-1]["doc"], doc, f"{keys}: the same document still runs")
            doc = got[-1]["doc"]
            self.assertEqual(len(loads), 1, f"{keys}: the proxy saw {len(loads)} loads of the page")
            self.assertEqual(past_cache(loads[0]), bypass, f"{keys}: page asked with {loads[0].headers}")
            if bypass:
                self.assertEqual(len(styles), 1, f"{keys}: the style sheet was not asked for again")
                self.assertTrue(past_cache(styles[0]), f"{keys}: style sheet asked with {styles[0].headers}")
            else:
                self.assertFalse(any(past_cache(r) for r in styles), f"{keys}: the cache was bypassed")
        self.assertEqual(close_with_escape(app), 0)
        app.end()


if __name__ == "__main__":
    harness.main()
