#!/usr/bin/python3
"""Back and forward in a view by each input (Alt+Left/Right, the mouse's side
buttons, the keyboard's Back/Forward keys), with the scroll position put back;
Backspace stays the page's and deletes text."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import close_with_escape, select_tab  # noqa: E402
from web_fixtures import (  # noqa: E402
    PLACE_A, PLACE_D, VIEW_ORIGIN, VIEW_SIZES, at, beacons, click_in_view, current_doc, page, serve_start_pages,
    wait_beacons, wait_note)

NEXT_HOST = "next.test"
SCROLL_BEACON = "<script>window.extraBeacon = function () { return '&sy=' + Math.round(window.scrollY); };</script>"


def start_page(view):
    """A tall page with a link that stays put while the page scrolls."""
    link = ("<div style='position:fixed;left:0;top:0'>"
            + at("a", PLACE_A, f"href='http://{NEXT_HOST}/from{view}'", "next") + "</div>")
    return page(f"view{view}", head=SCROLL_BEACON, body=link + "<div style='height:4000px'></div>")


def next_page(req):
    name = req.path.strip("/")
    field = at("input", PLACE_D, "id='f' value='abc' oninput=\"note('value', this.value)\"")
    return harness.Response.html(page(name, body=field))


def latest_scroll(proxy, name, after):
    got = beacons(proxy, name, after)
    return int(got[-1].get("sy", "0")) if got else None


class History(harness.QuendalTestCase):
    def test_back_and_forward_by_each_input(self):
        for view in (1, 2):
            with self.subTest(view=view):
                self.run_view(view)

    def run_view(self, view):
        s = self.session(label=f"view{view}")
        serve_start_pages(s.proxy, start_page)
        s.proxy.route(NEXT_HOST, None, next_page)
        app = self.launch(s)
        here, there = f"view{view}", f"from{view}"
        self.assertTrue(current_doc(s.proxy, here, 30), s.proxy.summary())
        if view == 2:
            select_tab(app, 1)
        app.activate()
        w, h = VIEW_SIZES[view]
        centre = (VIEW_ORIGIN[0] + w // 2, VIEW_ORIGIN[1] + h // 2)
        app.click(*centre, button=5)
        for _ in range(5):
            app.click(*centre, button=5)
        mark = s.proxy.mark()
        scrolled = harness.wait_until(lambda: (latest_scroll(s.proxy, here, mark) or 0) > 0 and
                                      latest_scroll(s.proxy, here, mark), 10)
        self.assertTrue(scrolled, f"the wheel did not scroll the page:\n{s.proxy.summary()}")
        time.sleep(0.5)
        scrolled = latest_scroll(s.proxy, here, mark)

        mark = s.proxy.mark()
        click_in_view(app, PLACE_A)
        self.assertTrue(wait_beacons(s.proxy, there, 1, 15, mark), f"the link led nowhere:\n{s.proxy.summary()}")

        inputs = [
            ("Alt+Left/Right", lambda: app.key("alt+Left"), lambda: app.key("alt+Right")),
            ("buttons 8/9", lambda: app.click(*centre, button=8), lambda: app.click(*centre, button=9)),
            ("Back/Forward keys", lambda: app.key("XF86Back"), lambda: app.key("XF86Forward")),
        ]
        for name, back, forward in inputs:
            mark = s.proxy.mark()
            back()
            arrived = harness.wait_until(lambda: latest_scroll(s.proxy, here, mark) == scrolled, 15)
            s.screenshot(f"view{view}-{name.replace('/', '-')}-back")
            self.assertTrue(arrived, f"{name}: back did not show the first page at its scroll position "
                            f"{scrolled} (latest {latest_scroll(s.proxy, here, mark)}):\n{s.proxy.summary()}")
            time.sleep(0.6)
            quiet = s.proxy.mark()
            time.sleep(0.8)
            self.assertEqual(beacons(s.proxy, there, quiet), [], f"{name}: the second page still runs")

            mark = s.proxy.mark()
            forward()
            got = wait_beacons(s.proxy, there, 1, 15, mark)
            self.assertTrue(got, f"{name}: forward did not come back:\n{s.proxy.summary()}")
            self.assertEqual(got[0]["href"], f"http://{NEXT_HOST}/{there}")
            quiet = s.proxy.mark()
            time.sleep(0.8)
            self.assertEqual(beacons(s.proxy, here, quiet), [], f"{name}: the first page still runs")

        # Backspace in a text field deletes a character and stays on the page.
        click_in_view(app, PLACE_D)
        app.key("End")
        mark = s.proxy.mark()
        app.key("BackSpace")
        self.assertTrue(wait_note(s.proxy, there, "value", 10, mark, "ab"),
                        f"Backspace did not delete text:\n{s.proxy.summary()}")
        time.sleep(1.0)
        self.assertEqual(beacons(s.proxy, here, mark), [], "Backspace went back")
        self.assertTrue(wait_beacons(s.proxy, there, 1, 3, s.proxy.mark()), "the page with the field stopped")
        self.assertEqual(close_with_escape(app), 0)
        app.end()


if __name__ == "__main__":
    harness.main()
