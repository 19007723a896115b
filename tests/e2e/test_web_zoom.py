#!/usr/bin/python3
"""Whole-page zoom of a view by Ctrl+plus/=/minus/0 and Ctrl+wheel, in steps,
per view, with the level shown over the view for a moment; a site's level is
there again after a restart, and a damaged or huge zoom file is ignored with one
line. A first start says nothing of the file; one of earlier runs is still read."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import close_with_escape, select_tab  # noqa: E402
from web_fixtures import (  # noqa: E402
    PLACE_D, START_HOST, VIEW_ORIGIN, VIEW_SIZES, beacons, click_in_view, current_doc, page, serve_start_pages)

# The page's width in its own pixels: the view's width over the whole page's zoom.
WIDTH_BEACON = "<script>window.extraBeacon = function () { return '&iw=' + window.innerWidth; };</script>"


def start_page(view):
    return page(f"view{view}", head=WIDTH_BEACON)


def zoom_file(s):
    return os.path.join(s.data_home, "quendal", "zoom-levels")


def read_levels(s):
    """The levels in the zoom file, which must be a key file of one group."""
    with open(zoom_file(s), encoding="utf-8") as f:
        text = f.read()
    lines = [line for line in text.splitlines() if line and not line.startswith("#")]
    assert lines and lines[0] == "[zoom levels]", text
    return dict(line.split("=", 1) for line in lines[1:])


def zoom_lines(app):
    return [line for line in app.log_text().splitlines() if "zoom" in line]


class Zoom(harness.QuendalTestCase):
    def wait_level(self, s, view, level, after, what):
        """Wait until view's page lays itself out at `level`; its width says so."""
        width = VIEW_SIZES[view][0]

        def at_level():
            got = beacons(s.proxy, f"view{view}", after)
            return got and abs(int(got[-1]["iw"]) - width / level) <= 1.5
        ok = harness.wait_until(at_level, 10)
        got = beacons(s.proxy, f"view{view}", after)
        self.assertTrue(ok, f"{what}: view {view} is not at {level:.0%}: page width "
                        f"{got[-1]['iw'] if got else None}, expected {width / level:.0f}")

    def ctrl_wheel(self, s, app, view, button, times=1):
        w, h = VIEW_SIZES[view]
        x, y = app.to_screen(VIEW_ORIGIN[0] + w // 2, VIEW_ORIGIN[1] + h // 2)
        s.move_pointer(x, y)
        s.xdotool("keydown", "ctrl")
        try:
            for _ in range(times):
                s.xdotool("click", button)
                time.sleep(0.15)
        finally:
            s.xdotool("keyup", "ctrl")

    def test_steps_overlay_and_level_kept_after_restart(self):
        s = self.session()
        serve_start_pages(s.proxy, start_page)
        app = self.launch(s)
        self.assertTrue(current_doc(s.proxy, "view1", 30), s.proxy.summary())
        self.wait_level(s, 1, 1.0, 0, "at start")
        self.assertEqual(zoom_lines(app), [], "a first start has no zoom file and says nothing of it")
        click_in_view(app, PLACE_D)

        steps = [("ctrl+plus", 1.1), ("ctrl+equal", 1.25), ("ctrl+minus", 1.1), ("ctrl+0", 1.0),
                 ("ctrl+minus", 0.9), ("ctrl+KP_Add", 1.0)]
        for keys, level in steps:
            mark = s.proxy.mark()
            app.key(keys)
            self.wait_level(s, 1, level, mark, keys)

        # The wheel: one notch is one step, each way.
        mark = s.proxy.mark()
        self.ctrl_wheel(s, app, 1, 4, 2)
        self.wait_level(s, 1, 1.25, mark, "Ctrl+wheel up twice")
        mark = s.proxy.mark()
        self.ctrl_wheel(s, app, 1, 5)
        self.wait_level(s, 1, 1.1, mark, "Ctrl+wheel down")

        # The level shows over the view's own area for a moment, then goes.
        app.key("ctrl+plus")
        x, y, _, _ = app.client_geometry()
        w, h = VIEW_SIZES[1]
        inside = (x + VIEW_ORIGIN[0], y + VIEW_ORIGIN[1], w, h)

        def overlay(tree):
            return [n for n in tree if n.name == "125%" and n.role == "label" and n.showing]
        shown = overlay(app.wait_look(lambda t: overlay(t), 5))
        s.screenshot("zoom-overlay")
        self.assertTrue(shown, "no level shown over the view")
        ox, oy, ow, oh = shown[0].extents
        self.assertTrue(inside[0] <= ox and ox + ow <= inside[0] + inside[2] and inside[1] <= oy
                        and oy + oh <= inside[1] + inside[3], f"the level at {shown[0].extents} is not in {inside}")
        self.assertFalse(overlay(app.wait_look(lambda t: not overlay(t), 6)), "the level stays shown")

        # Each view has its own: view 2 is still at the usual size.
        select_tab(app, 1)
        self.wait_level(s, 2, 1.0, s.proxy.mark(), "view 2 while view 1 is zoomed")
        click_in_view(app, PLACE_D)
        mark = s.proxy.mark()
        app.key("ctrl+minus")
        self.wait_level(s, 2, 0.9, mark, "view 2 zoomed out")
        select_tab(app, 0)
        self.wait_level(s, 1, 1.25, s.proxy.mark(), "view 1 after view 2 zoomed")
        self.assertEqual(close_with_escape(app), 0)
        app.end()

        with open(zoom_file(s), encoding="utf-8") as f:
            kept = f.read()
        self.assertIn("\n[zoom levels]\n", kept)
        self.assertIn(f"\n{START_HOST[1]}=1.25\n", kept)
        self.assertIn(f"\n{START_HOST[2]}=0.9\n", kept)

        # The next run opens each site at its level, and says nothing about the file.
        mark = s.proxy.mark()
        again = self.launch(s)
        self.wait_level(s, 1, 1.25, mark, "after the restart")
        self.assertEqual(zoom_lines(again), [])
        select_tab(again, 1)
        self.wait_level(s, 2, 0.9, s.proxy.mark(), "view 2 after the restart")
        self.assertEqual(close_with_escape(again), 0)
        again.end()

    def test_damaged_or_empty_file_is_ignored_with_one_line(self):
        for what, text in (("damaged", b"quendal zoom levels 1\nwww.bilibili.com \xff\xfe\n"),
                           ("empty", b""), ("another file", b"\x89PNG\r\n\x1a\n")):
            with self.subTest(what=what):
                s = self.session(label=what)
                os.makedirs(os.path.dirname(zoom_file(s)), exist_ok=True)
                with open(zoom_file(s), "wb") as f:
                    f.write(text)
                serve_start_pages(s.proxy, start_page)
                app = self.launch(s)
                self.assertTrue(current_doc(s.proxy, "view1", 30), s.proxy.summary())
                self.wait_level(s, 1, 1.0, 0, what)
                self.assertEqual(len(zoom_lines(app)), 1, f"{what}: {zoom_lines(app)}")
                # The next level the user sets makes the file good again.
                self.zoom_once(s, app, what, 1.0, 1.1)
                self.assertEqual(read_levels(s), {START_HOST[1]: "1.1"}, what)

    def zoom_once(self, s, app, what, before, after):
        """Ctrl+plus in view 1, from `before`; the file is written by the time the program has gone."""
        self.wait_level(s, 1, before, 0, what)
        click_in_view(app, PLACE_D)
        mark = s.proxy.mark()
        app.key("ctrl+plus")
        self.wait_level(s, 1, after, mark, what)
        self.assertEqual(close_with_escape(app), 0)
        app.end()

    def test_file_of_earlier_runs_is_read_and_written_anew(self):
        s = self.session()
        os.makedirs(os.path.dirname(zoom_file(s)), exist_ok=True)
        with open(zoom_file(s), "w", encoding="utf-8") as f:
            f.write(f"quendal zoom levels 1\n{START_HOST[1]} 1.25\n{START_HOST[2]} 0.9\n")
        serve_start_pages(s.proxy, start_page)
        app = self.launch(s)
        self.assertTrue(current_doc(s.proxy, "view1", 30), s.proxy.summary())
        self.zoom_once(s, app, "a file of earlier runs", 1.25, 1.5)
        self.assertEqual(zoom_lines(app), [])
        self.assertEqual(read_levels(s), {START_HOST[1]: "1.5", START_HOST[2]: "0.9"})

    def test_huge_file_is_set_aside_without_holding_the_window(self):
        s = self.session()
        serve_start_pages(s.proxy, start_page)

        def time_to_window():
            start = time.monotonic()
            app = self.launch(s, wait=False)
            app.wait_window()
            return app, time.monotonic() - start

        # The same start without the file, in the same run, is what the huge file's start is held to.
        app, without = time_to_window()
        self.assertTrue(current_doc(s.proxy, "view1", 30), s.proxy.summary())
        self.assertEqual(close_with_escape(app), 0)
        app.end()
        # Sound lines in the format of earlier runs, as many as 100 MB holds: read whole, they cost the most.
        lines = b"".join(b"s%d.test 1.25\n" % i for i in range(100_000))
        with open(zoom_file(s), "wb") as f:
            f.write(b"quendal zoom levels 1\n")
            for n in range(100 * 1024 * 1024 // len(lines) + 1):
                f.write(lines.replace(b".test", b".t%d" % n))
        app, huge = time_to_window()
        app.settled_outer_geometry()
        self.assertTrue(current_doc(s.proxy, "view1", 30), s.proxy.summary())
        # Generous room for a busy machine, and still short of what reading the file whole costs.
        self.assertLess(huge, without * 1.5 + 0.5, f"the window took {huge:.2f}s with the file, {without:.2f}s without")
        self.assertEqual(len(zoom_lines(app)), 1, zoom_lines(app))
        self.assertIn("larger", zoom_lines(app)[0])
        self.zoom_once(s, app, "a huge file", 1.0, 1.1)
        self.assertEqual(read_levels(s), {START_HOST[1]: "1.1"})
        print(f"window after {without:.2f}s without a zoom file, {huge:.2f}s with a 100 MB one", file=sys.stderr)


if __name__ == "__main__":
    harness.main()
