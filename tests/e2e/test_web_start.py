#!/usr/bin/python3
"""The web views at start: both start pages are asked for at launch in order
and as stored, hidden pages keep running, and a start address that cannot be
reached changes nothing a person would see."""

import os
import statistics
import sys
import time
from urllib.parse import urlsplit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import LINKS_PAGE, close_with_escape, select_tab, selected_tabs  # noqa: E402
from web_fixtures import (  # noqa: E402
    serve_start_pages, BEACON_MS, START_HOST, START_PATH, beacons_during, current_doc, managed_maps, wait_beacons)


class StartPages(harness.QuendalTestCase):
    def test_both_start_pages_requested_in_order_as_stored(self):
        s = self.session()
        serve_start_pages(s.proxy)
        app = self.launch(s)
        for view in (1, 2):
            self.assertTrue(wait_beacons(s.proxy, f"view{view}", 1, 30),
                            f"view {view}'s start page never ran:\n{s.proxy.summary()}")
        # Anything asked for twice would show up in this time too.
        time.sleep(1.5)
        loads = [r for r in s.proxy.requests() if r.host in START_HOST.values()]
        self.assertEqual(
            [(r.host, r.path) for r in loads],
            [(START_HOST[1], START_PATH[1]), (START_HOST[2], START_PATH[2])],
            "start pages: each once, page 1's first\n" + s.proxy.summary())
        second = loads[1]
        # The query as stored, and the fragment stays in the program.
        self.assertEqual(urlsplit(second.url).query, "to=38", second.target)
        self.assertNotIn("#", second.target)
        self.assertNotIn("fr=0005", second.target)
        self.assertEqual(second.method, "GET")
        # Both loaded while page 1 was the one shown; page 2 never was.
        self.assertEqual(selected_tabs(app.look()), [0])
        s.screenshot("start-page-1")
        self.assertEqual(close_with_escape(app), 0)


class HiddenPagesKeepRunning(harness.QuendalTestCase):
    WATCH = 4.0

    def assert_keeps_pace(self, s, name, doc, where):
        got = beacons_during(s.proxy, name, self.WATCH, doc)
        count = len(got)
        expected = self.WATCH * 1000 / BEACON_MS
        times = [b["at"] for b in got]
        gaps = [b - a for a, b in zip(times, times[1:])]
        # A throttled page fires its timers at a fraction of the pace asked
        # for; the median gap tells that apart from a busy machine's hiccups.
        self.assertGreaterEqual(
            count, 0.65 * expected, f"{where}: {count} beacons from {name} in {self.WATCH}s,"
            f" {expected:.0f} expected at full pace")
        self.assertLess(statistics.median(gaps), 1.75 * BEACON_MS / 1000,
                        f"{where}: {name}'s timers run slow: gaps {[round(g, 2) for g in gaps]}")

    def test_timers_run_on_hidden_pages(self):
        s = self.session()
        serve_start_pages(s.proxy)
        app = self.launch(s)
        docs = {v: current_doc(s.proxy, f"view{v}", 30) for v in (1, 2)}
        self.assertTrue(all(docs.values()), f"start pages did not run:\n{s.proxy.summary()}")
        self.assertEqual(selected_tabs(app.look()), [0])
        self.assert_keeps_pace(s, "view2", docs[2], "page 2 hidden from the start")

        select_tab(app, LINKS_PAGE)
        s.screenshot("links-page-shown")
        for v in (1, 2):
            with self.subTest(view=v):
                self.assert_keeps_pace(s, f"view{v}", docs[v], f"links page shown, view {v} hidden")
        self.assertTrue(app.alive())
        self.assertEqual(close_with_escape(app), 0)


class UnreachableStart(harness.QuendalTestCase):
    @staticmethod
    def drop_connection(req):
        # SystemExit ends the proxy's handler thread quietly, and the socket is
        # closed without a byte of answer: what a vanished server looks like.
        if req.host in START_HOST.values():
            raise SystemExit
        return None

    def test_no_message_and_still_running(self):
        cases = [
            ("bad gateway", lambda s: [s.proxy.route(h, None, harness.Response.html(
                "<h1>502</h1>", status=502)) for h in START_HOST.values()], None),
            ("connection closed", lambda s: setattr(s.proxy, "handler", self.drop_connection), None),
            # Nothing listens on port 9 of loopback here: the proxy itself is gone.
            ("proxy refuses", lambda s: None,
             {k: "http://127.0.0.1:9" for k in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY")}),
        ]
        for what, serve, env in cases:
            with self.subTest(case=what):
                s = self.session(label=what)
                serve(s)
                watcher = harness.WindowWatcher(s.display)
                self.addCleanup(watcher.close)
                app = self.launch(s, env=env)
                if env is None:
                    for view in (1, 2):
                        self.assertTrue(
                            s.proxy.wait_for(lambda r, h=START_HOST[view]: r.host == h, 20),
                            f"view {view} never asked for its page:\n{s.proxy.summary()}")
                watcher.watch_for(4.0)
                others = [m for m in managed_maps(watcher)
                          if app.wid not in [int(c["id"], 16) for c in m["clients"]]]
                s.screenshot("after-failed-start")
                self.assertEqual(others, [], "windows shown besides the main window")
                self.assertTrue(app.alive(), f"program ended:\n{app.log_text()[-2000:]}")
                self.assertEqual(app.windows(), [app.wid])
                self.assertEqual(close_with_escape(app), 0)
                app.end()


if __name__ == "__main__":
    harness.main()
