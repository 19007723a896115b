#!/usr/bin/python3
"""The main window as the window manager sees it: title, class, the tab
control it opens with, and that a person cannot resize or maximize it."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import (  # noqa: E402
    OUTER_SIZE, TAB_CONTROL, TAB_NAMES, TAB_STRIP_HEIGHT, TITLE, WM_CLASS_NAME,
    selected_tabs, to_client)


class WindowIdentity(harness.QuendalTestCase):
    def test_title_class_and_single_window(self):
        s = self.session()
        app = self.launch(s)
        self.assertEqual(app.title, TITLE)
        self.assertEqual(s.x.prop_string(app.wid, "WM_NAME"), TITLE,
                         "legacy WM_NAME should carry the same title")
        self.assertIsNotNone(app.wm_class)
        self.assertEqual(app.wm_class[0], WM_CLASS_NAME)
        time.sleep(1.0)
        self.assertEqual(app.windows(), [app.wid],
                         f"exactly one top-level window expected, got "
                         f"{[s.x.describe(w) for w in app.windows()]}")
        s.screenshot("window")

    def test_tab_control_at_start(self):
        s = self.session()
        app = self.launch(s)
        tree = app.wait_look(lambda t: len(t.page_tabs()) >= 3)
        tabs = tree.page_tabs()
        self.assertEqual([t.name for t in tabs], TAB_NAMES, tree.describe())
        self.assertEqual(selected_tabs(tree), [0], "page 1 should be selected at start")

        lists = tree.by_role("page-tab-list")
        self.assertEqual(len(lists), 1, tree.describe())
        self.assertEqual(to_client(app, lists[0].extents), TAB_CONTROL,
                         "tab control should sit at the client's top-left, 880x616")

        for tab in tabs:
            x, y, w, h = to_client(app, tab.extents)
            with self.subTest(tab=tab.name):
                self.assertGreaterEqual(y, 0)
                self.assertLessEqual(y + h, TAB_STRIP_HEIGHT,
                                     f"tab caption {tab.name} at {(x, y, w, h)} leaves the tab strip")
                self.assertGreaterEqual(x, 0)
                self.assertLessEqual(x + w, TAB_CONTROL[2])


class NotResizable(harness.QuendalTestCase):
    def test_window_manager_offers_no_resize_or_maximize(self):
        s = self.session()
        app = self.launch(s)
        actions = app.allowed_actions()
        for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                       "_NET_WM_ACTION_MAXIMIZE_VERT"):
            with self.subTest(action=action):
                self.assertNotIn(action, actions)
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)

        hints = app.normal_hints()
        _, _, cw, ch = app.client_geometry()
        self.assertIsNotNone(hints, "no WM_NORMAL_HINTS")
        self.assertEqual(hints["min"], (cw, ch), hints)
        self.assertEqual(hints["max"], (cw, ch), hints)

    def test_resize_and_maximize_attempts_change_nothing(self):
        s = self.session()
        app = self.launch(s)

        def drag(button, modifier, start):
            cx, cy = start
            s.move_pointer(cx, cy)
            s.xdotool(*(["keydown", modifier] if modifier else []), "mousedown", button)
            try:
                for step in range(1, 7):
                    s.xdotool("mousemove", cx + 20 * step, cy + 15 * step)
                    time.sleep(0.05)
            finally:
                s.xdotool("mouseup", button, *(["keyup", modifier] if modifier else []))

        def centre(g):
            return (g[0] + g[2] // 2, g[1] + g[3] // 2)

        def bottom_right(g):
            return (g[0] + g[2] - 1, g[1] + g[3] - 1)

        # (what a person does, does it leave the place alone too?)
        # openbox turns a resize drag on a fixed-size window into a move, so
        # for drags only the size is the program's business.
        attempts = [
            ("double-click on the title bar", True,
             lambda g: s.click(g[0] + 120, g[1] + 10, repeat=2)),
            ("alt + right-button drag", False,
             lambda g: drag("3", "alt", centre(g))),
            ("drag the bottom-right frame corner", False,
             lambda g: drag("1", None, bottom_right(g))),
            ("maximize request from a task bar", True,
             lambda g: s.x.request_maximize(app.wid)),
        ]
        maximized = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
        home = app.settled_outer_geometry()
        for what, keeps_place, attempt in attempts:
            with self.subTest(attempt=what):
                app.activate()
                # Undo what an earlier attempt may have done, so each one
                # starts from the window as the program made it.
                if app.wm_state() & maximized:
                    s.x.request_unmaximize(app.wid)
                if app.settled_outer_geometry()[:2] != home[:2]:
                    s.x.request_move(app.wid, *home[:2])
                before = app.settled_outer_geometry()
                attempt(before)
                time.sleep(0.7)
                after = app.settled_outer_geometry()
                self.assertEqual(after[2:], OUTER_SIZE, f"{what} resized the window: {after}")
                if keeps_place:
                    self.assertEqual(after, before, f"{what} moved the window")
                self.assertFalse(app.wm_state() & maximized, f"{what}: {app.wm_state()}")
        self.assertTrue(app.alive())


if __name__ == "__main__":
    harness.main()
