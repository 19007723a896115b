#!/usr/bin/python3
"""Where the window opens: centred on the screen by its outer frame, even
when the screen is smaller than the window."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import OUTER_SIZE  # noqa: E402
from Xlib import X  # noqa: E402
from harness.xutil import XConn  # noqa: E402


class WindowPlacement(harness.QuendalTestCase):
    # The program centres its outer frame with integer maths that truncates
    # toward zero and never pulls the window back on screen.
    SCREENS = [
        ((1366, 768), (231, 54)),
        ((800, 600), (-52, -29)),     # -29.5 -> -29, not -30
        ((1025, 701), (60, 21)),      # 60.5 -> 60
        ((799, 599), (-52, -30)),     # -52.5 -> -52
    ]

    def test_outer_size_and_position(self):
        for screen, origin in self.SCREENS:
            with self.subTest(screen=screen):
                s = self.session(screen=screen, label=f"{screen[0]}x{screen[1]}")
                app = self.launch(s)
                outer = app.settled_outer_geometry()
                frame = app.frame_geometry()
                s.screenshot("placed")
                detail = (f"outer {outer}, frame window {frame}, extents {app.frame_extents()},"
                          f" client {app.client_geometry()}, hints {app.normal_hints()}")
                self.assertEqual(outer[2:], OUTER_SIZE, detail)
                self.assertEqual(outer[:2], origin, detail)
                self.assertEqual(frame, outer, "frame window and _NET_FRAME_EXTENTS disagree")
                s.close()

    # With GDK_SCALE=2 the window is laid out in application pixels, each two
    # device pixels wide, while openbox draws its frame unscaled. The rule
    # still holds in one unit: the screen's size in application pixels
    # centres the outer size in application pixels.
    SCALED_SCREENS = [
        ((2560, 1600), (188, 70)),    # (1280 - 904) / 2, (800 - 659) / 2
        ((2050, 1402), (60, 21)),     # 1025 x 701: 60.5 -> 60, 21 stays
        ((1366, 768), (-110, -137)),  # 683 x 384 is smaller: -110.5 -> -110, -137.5 -> -137
    ]

    def test_centred_on_a_scaled_screen(self):
        scale = 2
        for screen, origin in self.SCALED_SCREENS:
            with self.subTest(screen=screen):
                s = self.session(screen=screen, label=f"scaled-{screen[0]}x{screen[1]}")
                app = self.launch(s, env={"GDK_SCALE": str(scale)})
                outer = app.settled_outer_geometry()
                s.screenshot("placed")
                detail = f"outer {outer}, extents {app.frame_extents()}, client {app.client_geometry()}"
                self.assertEqual(outer[:2], (origin[0] * scale, origin[1] * scale), detail)
                # The client comes in whole application pixels, the frame in
                # device pixels: the outer size can miss by less than one scale step.
                for got, want in zip(outer[2:], OUTER_SIZE):
                    self.assertLess(abs(got - want * scale), scale, detail)
                # So the window's middle sits on the screen's middle, give or take that step.
                for start, size, whole in zip(outer[:2], outer[2:], screen):
                    self.assertLessEqual(abs(2 * start + size - whole), 2 * scale, detail)
                s.close()

    def test_mapped_at_its_final_size(self):
        # A window that is resized after it is mapped is drawn twice, once at a
        # wrong size: the frame must keep the size it was mapped with.
        s = self.session()
        watcher = XConn(s.display)
        try:
            watcher.root.change_attributes(event_mask=X.SubstructureNotifyMask)
            watcher.d.sync()
            app = self.launch(s)
            app.settled_outer_geometry()
            time.sleep(0.5)
            frame = watcher.toplevel_frame(app.wid)
            size, at_map, after_map = {}, None, []
            while watcher.d.pending_events():
                ev = watcher.d.next_event()
                win = getattr(ev, "window", None)
                if win is None or win.id != frame:
                    continue
                if ev.type in (X.CreateNotify, X.ConfigureNotify):
                    size = {"w": ev.width, "h": ev.height}
                    if at_map is not None and (ev.width, ev.height) != at_map:
                        after_map.append((ev.width, ev.height))
                elif ev.type == X.MapNotify and at_map is None:
                    at_map = (size.get("w"), size.get("h"))
        finally:
            watcher.close()
        self.assertIsNotNone(at_map, "the frame's MapNotify was never seen")
        self.assertEqual(after_map, [], f"frame mapped at {at_map}, then resized")
        self.assertEqual(app.outer_geometry()[2:], OUTER_SIZE)
        s.close()


if __name__ == "__main__":
    harness.main()
