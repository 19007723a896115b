#!/usr/bin/python3
"""A web process that dies: the program keeps running, the view whose
process it was loads its page again (once), and the other view goes on as if
nothing happened; a second death soon after leaves that view on the error page."""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import close_with_escape  # noqa: E402
from web_fixtures import (  # noqa: E402
    serve_start_pages, START_HOST, START_PATH, beacons_during, beacons, current_doc, page_requests,
    web_processes)

OTHER = {1: 2, 2: 1}


class WebProcessDies(harness.QuendalTestCase):
    def start(self):
        s = self.session()
        serve_start_pages(s.proxy)
        app = self.launch(s)
        docs = {v: current_doc(s.proxy, f"view{v}", 30) for v in (1, 2)}
        self.assertTrue(all(docs.values()), s.proxy.summary())
        procs = harness.wait_until(lambda: (lambda p: p if len(p) >= 2 else None)(web_processes(s)), 10)
        self.assertTrue(procs, f"expected a web process per view, found {web_processes(s)}")
        return s, app, docs

    def kill(self, s, pid):
        """SIGKILL one web process; return which view asked for its page again."""
        mark = s.proxy.mark()
        os.kill(pid, signal.SIGKILL)

        def reloaded():
            views = [v for v in (1, 2) if page_requests(s.proxy, START_HOST[v], START_PATH[v], mark)]
            return views or None

        views = harness.wait_until(reloaded, 15, 0.05)
        self.assertTrue(views, f"no page asked for again after killing {pid}:\n{s.proxy.summary()}")
        return mark, views

    def test_each_view_reloads_its_own_page_and_the_other_keeps_running(self):
        s, app, docs = self.start()
        originals = web_processes(s)
        seen = []
        for round_, victim_pid in enumerate(originals[:2], 1):
            with self.subTest(round=round_, pid=victim_pid):
                mark, views = self.kill(s, victim_pid)
                self.assertEqual(len(views), 1, f"both pages asked for again: {views}")
                view = views[0]
                other = OTHER[view]
                seen.append(view)
                killed_at = time.monotonic()
                # A beacon the dead process had already handed on may still arrive.
                fresh = harness.wait_until(
                    lambda: [b for b in beacons(s.proxy, f"view{view}", mark) if b["doc"] != docs[view]] or None,
                    15, 0.05)
                self.assertTrue(fresh, f"view {view}'s page did not run again:\n{s.proxy.summary()}")
                late = [b for b in beacons(s.proxy, f"view{view}", mark, docs[view]) if b["at"] > killed_at + 1.0]
                self.assertEqual(late, [], "the old document still beacons")
                docs[view] = fresh[0]["doc"]

                # The other view's document never noticed.
                # On a busy machine its next beacon may still be on the way.
                self.assertTrue(
                    harness.wait_until(lambda: beacons(s.proxy, f"view{other}", mark, docs[other]) or None, 5, 0.05),
                    f"view {other}'s document did not beacon since the kill:\n{s.proxy.summary()}")
                count = len(beacons_during(s.proxy, f"view{other}", 1.5, docs[other]))
                self.assertGreater(count, 3, f"view {other} slowed down or stopped after view {view}'s crash")
                self.assertTrue(app.alive(), f"program ended:\n{app.log_text()[-2000:]}")
                self.assertEqual(app.windows(), [app.wid])
                # Once per crash.
                self.assertEqual(
                    len(page_requests(s.proxy, START_HOST[view], START_PATH[view], mark)), 1,
                    s.proxy.summary(80))
                s.screenshot(f"after-crash-{round_}-view{view}")
        # The two processes there from the start were one per view.
        self.assertEqual(sorted(seen), [1, 2], f"views reloaded per killed process: {seen}")
        self.assertEqual(close_with_escape(app), 0)

    def test_second_crash_soon_after_leaves_an_empty_page(self):
        s, app, docs = self.start()
        before = set(web_processes(s))
        first_kill = time.monotonic()
        mark, views = self.kill(s, web_processes(s)[0])
        view = views[0]
        other = OTHER[view]
        # Kill the view's new process while the first crash is still recent.
        new = harness.wait_until(lambda: [p for p in web_processes(s) if p not in before], 3.5, 0.02)
        self.assertTrue(new, "no new web process for the reloaded view")
        self.assertLess(time.monotonic() - first_kill, 4.5,
                        "could not end the new process soon enough for a crash loop")
        second = s.proxy.mark()
        killed_at = time.monotonic()
        os.kill(new[0], signal.SIGKILL)

        count = len(beacons_during(s.proxy, f"view{other}", 4.0, docs[other]))
        s.screenshot("after-second-crash")
        self.assertEqual(page_requests(s.proxy, START_HOST[view], START_PATH[view], second), [],
                         "the view loaded its page again after a second crash within 5 s")
        # A beacon already on its way when the process died may still arrive.
        late = [b for b in beacons(s.proxy, f"view{view}", second) if b["at"] > killed_at + 1.0]
        self.assertEqual(late, [], f"view {view} still runs a page after its second crash")
        self.assertGreater(count, 5, f"view {other} stopped when view {view} crashed twice")
        self.assertTrue(app.alive(), f"program ended:\n{app.log_text()[-2000:]}")
        self.assertEqual(app.windows(), [app.wid])
        self.assertEqual(close_with_escape(app), 0)


if __name__ == "__main__":
    harness.main()
