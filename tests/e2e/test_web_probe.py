#!/usr/bin/python3
"""The web views' events as handlers get them (the probe build prints each):
answers of 0 hold view 1 back from navigating and from opening windows, and
loading progress comes in whole percent ending at 100."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import close_with_escape, select_tab  # noqa: E402
from web_fixtures import (  # noqa: E402
    serve_start_pages, EV_COMMAND, EV_NAVIGATE, EV_NEW_WINDOW, EV_PROGRESS, EV_READY, EV_TITLE, PLACE_A, PLACE_B,
    PLACE_C, PLACE_D, at, beacons_during, click_in_view, current_doc, other_windows, page,
    page_requests, probe_events, wait_other_windows, wait_probe_event)

NEXT_HOST = "next.test"
POPUP_HOST = "popup.test"
SLOW_HOST = "slow.test"
OPEN_PLACE = PLACE_D


def question_page(view):
    return page(f"view{view}", body=(
        at("a", PLACE_A, f"href='http://{NEXT_HOST}/link{view}'", "link")
        + at("button", PLACE_B, f"onclick=\"location.assign('http://{NEXT_HOST}/script{view}')\"", "go")
        + at("a", PLACE_C, f"href='http://{POPUP_HOST}/blank{view}' target='_blank'", "blank")
        + at("button", OPEN_PLACE,
             f"onclick=\"window.open('http://{POPUP_HOST}/open{view}', '_blank', 'width=600,height=400')\"",
             "open")
        # Something to wait for, so that a load has steps between start and end.
        + f"<img src='http://{SLOW_HOST}/pic{view}.png' style='position:absolute;left:0;top:300px'>"))


class ProbeCase(harness.QuendalTestCase):
    def start(self, label=None):
        probe = os.path.abspath(harness.config["probe"])
        if not (os.path.isfile(probe) and os.access(probe, os.X_OK)):
            self.fail(f"probe build not found: {probe}")
        s = self.session(label=label)
        serve_start_pages(s.proxy, question_page)
        s.proxy.route(NEXT_HOST, None, lambda req: harness.Response.html(
            page(req.path.strip("/"), title=f"Next {req.path.strip('/')}")))
        s.proxy.route(POPUP_HOST, None, lambda req: harness.Response.html(
            page(req.path.strip("/"), body=at("button", PLACE_A, "onclick='window.close()'", "close"))))
        s.proxy.route(SLOW_HOST, None, harness.Response(200, b"", "image/png", delay=0.8))
        app = harness.App(s, probe, name="probe")
        app.wait_window()
        app.settled_outer_geometry()
        docs = {v: current_doc(s.proxy, f"view{v}", 30) for v in (1, 2)}
        self.assertTrue(all(docs.values()), s.proxy.summary())
        for view in (1, 2):
            self.assertTrue(wait_probe_event(app, view, EV_READY, 15),
                            f"view {view} never reported its page ready:\n{app.log_text()}")
        return s, app, docs

    def assert_page_stays(self, s, app, view, doc, what):
        count = len(beacons_during(s.proxy, f"view{view}", 1.5, doc))
        self.assertGreater(count, 3, f"{what}: view {view}'s page no longer runs:\n{s.proxy.summary()}")


class NavigationQuestion(ProbeCase):
    def test_answer_0_keeps_view_1_on_its_page(self):
        for how, place, path in (("link", PLACE_A, "/link1"), ("script", PLACE_B, "/script1")):
            with self.subTest(how=how):
                s, app, docs = self.start(label=how)
                asked = [e for e in probe_events(app.log_text(), 1) if e[1] == EV_NAVIGATE]
                self.assertEqual(len(asked), 1, f"start page: one navigation question\n{app.log_text()}")
                before = len(probe_events(app.log_text(), 1))
                mark = s.proxy.mark()
                click_in_view(app, place)
                self.assertTrue(wait_probe_event(app, 1, EV_NAVIGATE, 10, before),
                                f"{how}: no navigation question after the click:\n{app.log_text()}")
                time.sleep(1.5)
                s.screenshot(f"view1-after-{how}")
                self.assertEqual([r.target for r in page_requests(s.proxy, NEXT_HOST, path, mark)], [],
                                 f"{how}: view 1 navigated although the answer was 0")
                self.assert_page_stays(s, app, 1, docs[1], how)
                self.assertEqual(other_windows(app), [])
                self.assertEqual(close_with_escape(app), 0)
                app.end()

    def test_view_2_navigates_and_reports_title_and_history(self):
        # No handler answers view 2's navigation questions, so a link just works.
        s, app, docs = self.start()
        select_tab(app, 1)
        before = len(probe_events(app.log_text(), 2))
        mark = s.proxy.mark()
        click_in_view(app, PLACE_A)
        self.assertTrue(s.proxy.wait_for(lambda r: r.host == NEXT_HOST and r.path == "/link2", 10, mark),
                        f"view 2 did not follow its link:\n{s.proxy.summary()}")
        self.assertTrue(wait_probe_event(app, 2, EV_READY, 10, before), app.log_text())
        self.assertTrue(wait_probe_event(app, 2, EV_TITLE, 5, before), app.log_text())
        # Going back is possible now (command 1, available); forward still is not.
        self.assertTrue(wait_probe_event(app, 2, EV_COMMAND, 5, before, args=(1, 1)), app.log_text())
        commands = [e[2] for e in probe_events(app.log_text(), 2) if e[1] == EV_COMMAND]
        self.assertNotIn((0, 1), commands, app.log_text())
        for args in commands:
            self.assertIn(args[0], (0, 1), args)
            self.assertIn(args[1], (0, 1), args)
        self.assertEqual(close_with_escape(app), 0)


class NewWindowQuestion(ProbeCase):
    def test_answer_0_keeps_view_1_from_opening_windows(self):
        s, app, docs = self.start()
        for how, place, path in (("blank link", PLACE_C, "/blank1"), ("window.open", OPEN_PLACE, "/open1")):
            with self.subTest(how=how):
                before = len(probe_events(app.log_text(), 1))
                mark = s.proxy.mark()
                click_in_view(app, place)
                self.assertTrue(wait_probe_event(app, 1, EV_NEW_WINDOW, 10, before),
                                f"{how}: no new-window question:\n{app.log_text()}")
                time.sleep(1.5)
                s.screenshot(f"view1-after-{how.replace(' ', '-')}")
                self.assertEqual(other_windows(app), [], f"{how}: a window opened")
                self.assertEqual([r.target for r in page_requests(s.proxy, POPUP_HOST, path, mark)], [])
                self.assert_page_stays(s, app, 1, docs[1], how)

        # The same link in view 2, which has no handler for the question, opens one.
        select_tab(app, 1)
        click_in_view(app, PLACE_C)
        wins = wait_other_windows(app, 1, 15)
        self.assertEqual(len(wins), 1, "view 2's target=_blank link opened no window")
        self.assertEqual([e for e in probe_events(app.log_text(), 2) if e[1] == EV_NEW_WINDOW], [])
        s.screenshot("view2-window")
        self.assertTrue(app.alive())


class Progress(ProbeCase):
    def test_percentages_are_whole_and_a_completed_load_ends_at_100(self):
        s, app, docs = self.start()
        select_tab(app, 1)
        before = len(probe_events(app.log_text(), 2))
        click_in_view(app, PLACE_A)     # a second load in view 2
        self.assertTrue(wait_probe_event(app, 2, EV_READY, 15, before), app.log_text())
        time.sleep(0.5)
        text = app.log_text()
        for view in (1, 2):
            with self.subTest(view=view):
                events = probe_events(text, view)
                progress = [e[2] for e in events if e[1] == EV_PROGRESS]
                self.assertTrue(progress, f"view {view} reported no progress:\n{text}")
                for args in progress:
                    self.assertEqual(len(args), 1, f"progress arguments {args}")
                    self.assertTrue(0 <= args[0] <= 100, f"progress {args[0]} out of 0..100")
                self.assertTrue(any(p[0] < 100 for p in progress),
                                f"view {view}: no step before the end of a load: {progress}")
                last = None
                loads = 0
                for _, index, args in events:
                    if index == EV_PROGRESS:
                        last = args[0]
                    elif index == EV_READY:
                        loads += 1
                        self.assertEqual(last, 100, f"view {view}: load {loads} ready at {last}%:\n{text}")
                self.assertGreaterEqual(loads, 2 if view == 2 else 1, text)
                self.assertEqual(last, 100, f"view {view}'s last progress")
        self.assertEqual(close_with_escape(app), 0)


if __name__ == "__main__":
    harness.main()
