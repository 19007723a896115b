"""What a person sees of Quendal, and the moves they make on it.

Shared by the end-to-end tests so that each test reads as the behaviour it
checks rather than as X and accessibility plumbing.

A control counts as on screen only when the accessibility tree says it is
showing *and* it lies where the client area is: a page the program parks
out of sight is still "showing" to the toolkit, but nobody can see it.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

TITLE = "Quendal  0.1"
WM_CLASS_NAME = "quendal"
OUTER_SIZE = (904, 659)
TAB_CONTROL = (0, 0, 880, 616)          # client coordinates
TAB_STRIP_HEIGHT = 24
TAB_NAMES = ["B站视频观看", "视频播放~", "友情链接"]
LINKS_PAGE = 2

# Page 3's buttons in client coordinates, named after their place in the
# original layout (captions are site names that may still change).
PAGE3_BUTTONS = {
    "按钮1": (8, 32, 160, 72),
    "按钮2": (192, 32, 160, 72),
    "按钮3": (376, 32, 160, 72),
    "按钮4": (560, 32, 160, 72),
    "按钮5": (768, 72, 56, 32),
}
WEB_VIEW_ROLES = ("document-web",)
PICTURE_ROLES = ("image", "icon", "drawing-area", "canvas")
LINKS_CONTROL_ROLES = ("push-button", "label") + PICTURE_ROLES


def to_client(app, extents):
    """Screen extents from the accessibility tree -> client coordinates."""
    cx, cy, _, _ = app.client_geometry()
    x, y, w, h = extents
    return (x - cx, y - cy, w, h)


def _overlaps(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return aw > 0 and ah > 0 and ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def on_screen(app, tree, *roles):
    """Nodes of the given roles that a person could see in the window."""
    client = app.client_geometry()
    return [n for n in tree.by_role(*roles)
            if n.showing and n.extents and _overlaps(n.extents, client)]


def selected_tabs(tree):
    return [i for i, t in enumerate(tree.page_tabs()) if "selected" in t.states]


def page3_buttons(app, tree):
    """{place-name: node} for on-screen push buttons exactly at their place."""
    found = {}
    for node in on_screen(app, tree, "push-button"):
        rect = to_client(app, node.extents)
        for name, want in PAGE3_BUTTONS.items():
            if rect == want:
                found[name] = node
    return found


def button_place(app, node):
    """Which of the five places a button is nearest to.

    Focus tests use this rather than exact rectangles so that a layout slip
    shows up in the layout test, not as a confusing focus failure."""
    x, y, w, h = to_client(app, node.extents)
    cx, cy = x + w / 2, y + h / 2

    def dist(rect):
        rx, ry, rw, rh = rect
        return (rx + rw / 2 - cx) ** 2 + (ry + rh / 2 - cy) ** 2

    return min(PAGE3_BUTTONS, key=lambda name: dist(PAGE3_BUTTONS[name]))


def focused_button(app, tree):
    """Place-name of the on-screen button holding keyboard focus, or None."""
    for node in on_screen(app, tree, "push-button"):
        if "focused" in node.states:
            return button_place(app, node)
    return None


def wait_focused_button(app, name, timeout=5.0):
    tree = app.wait_look(lambda t: focused_button(app, t) == name, timeout)
    return focused_button(app, tree), tree


def select_tab(app, index, timeout=10.0):
    """Click the tab caption like a person would; wait until it is selected."""
    tree = app.wait_look(lambda t: len(t.page_tabs()) > index)
    tabs = tree.page_tabs()
    if len(tabs) <= index:
        raise AssertionError(f"only {len(tabs)} page tabs:\n{tree.describe()}")
    app.activate()
    app.session.click(*tabs[index].center)
    tree = app.wait_look(lambda t: selected_tabs(t) == [index], timeout)
    if selected_tabs(tree) != [index]:
        raise AssertionError(
            f"clicking tab {index} ({tabs[index]}) did not select it; selected:"
            f" {selected_tabs(tree)}\n{tree.describe()}")
    return tree


def close_with_escape(app, timeout=10.0):
    """Press Esc in the window; return the exit status (None if still running)."""
    app.key("Escape")
    return app.wait_exit(timeout)


def park_pointer(session):
    """Move the pointer to the screen's bottom-right corner (no hover effects
    on the tab captions or buttons)."""
    w, h = session.screen
    session.move_pointer(w - 1, h - 1)
