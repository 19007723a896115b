"""The links page as its tests see it: what each control should hand the
desktop or draw, and the waits and pixel readings those tests share."""

import functools
import json
import os
import sys
import time
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from PIL import Image  # noqa: E402

from quendal_ui import (  # noqa: E402
    LINKS_PAGE, PAGE3_BUTTONS, focused_button, page3_buttons, park_pointer, select_tab)

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURE_FILE = os.path.join(HERE, "..", "..", "ui", "resources", "picture.png")
# The Tab cycle of the links page: the buttons in the order they are created.
TAB_ORDER = ["按钮1", "按钮2", "按钮3", "按钮4", "按钮5"]


@functools.cache
def link_table():
    """The link buttons as the window's table stores them:
    {"按钮1": {"caption": ..., "address": ...}, ...}. The build writes them
    beside the program (links_table.cpp), so that the tests expect what the
    program is built from."""
    path = os.path.join(os.path.dirname(os.path.abspath(harness.config["binary"])), "links-table.json")
    try:
        with open(path, encoding="utf-8") as f:
            table = json.load(f)
    except (OSError, ValueError) as e:
        raise AssertionError(f"no table of link buttons beside the program under test: {e}") from e
    if sorted(table) != sorted(TAB_ORDER):
        raise AssertionError(f"{path} names other buttons than {TAB_ORDER}: {sorted(table)}")
    return table


def links():
    """What the recording browser must be started with for each button, and
    its caption: {"按钮1": (caption, address), ...}."""
    return {name: (b["caption"], opened(b["address"])) for name, b in link_table().items()}


def stored_addresses():
    """Each button's address exactly as the table stores it: {"按钮1": address, ...}."""
    return {name: b["address"] for name, b in link_table().items()}


def opened(address):
    """The address the desktop's open layer hands on: a www host that the
    table gives without a scheme is opened over http."""
    if "://" in address:
        return address
    if not address.startswith("www."):
        raise AssertionError(f"the tests do not know how the desktop opens {address!r}")
    return "http://" + address

PICTURE_BOX = (16, 136, 840, 424)       # client coordinates
LABELS = {
    "透明标签2": ((32, 112, 496, 16), "木有福利是不会有人下载的———小岚"),
    "透明标签1": ((720, 576, 152, 16), "by：小岚"),
}

# A duplicate launch would come from the same click, so it shows up within
# moments of the first one; this long a quiet spell means there is none.
QUIET = 1.5


def centre(rect):
    x, y, w, h = rect
    return (x + w // 2, y + h // 2)


def open_links_page(test, session):
    """Start the program, select the links page with the mouse and wait until
    all five buttons stand at their places. Returns (app, tree)."""
    app = test.launch(session)
    select_tab(app, LINKS_PAGE)
    park_pointer(session)
    tree = app.wait_look(lambda t: len(page3_buttons(app, t)) == 5)
    placed = page3_buttons(app, tree)
    if sorted(placed) != sorted(PAGE3_BUTTONS):
        raise AssertionError("links page buttons are not at their places:\n" + tree.describe())
    return app, tree


def new_requests(browser, before, expected, timeout=10.0, quiet=QUIET):
    """Requests the browser got after the first `before` ones: waits (bounded)
    for `expected` of them, then for a quiet spell in which no more arrive."""
    browser.wait_for(lambda calls: len(calls) >= before + expected, timeout)
    seen = len(browser.calls())
    deadline = time.monotonic() + quiet
    while time.monotonic() < deadline:
        time.sleep(0.05)
        now = len(browser.calls())
        if now != seen:
            seen = now
            deadline = time.monotonic() + quiet
    return browser.calls()[before:]


def wait_focus(app, name, timeout=5.0):
    """Place-name of the focused button once it is `name` (or whatever holds
    focus when the bounded wait ends), and the tree seen."""
    tree = app.wait_look(lambda t: focused_button(app, t) == name, timeout)
    return focused_button(app, tree), tree


def client_image(app, shot):
    """The window's client area cut out of a full-screen screenshot."""
    x, y, w, h = app.client_geometry()
    with Image.open(shot) as im:
        return im.convert("RGB").crop((x, y, x + w, y + h))


def settled_client_image(app, name, timeout=10.0):
    """Screenshot (kept in the artifacts) once two in a row show the same
    client area, so a test never reads a half-drawn page."""
    session = app.session
    deadline = time.monotonic() + timeout
    last = None
    n = 0
    while True:
        n += 1
        shot = session.screenshot(name if n == 1 else f"{name}-{n}")
        img = client_image(app, shot)
        if last is not None and img.tobytes() == last.tobytes():
            return img, shot
        if time.monotonic() >= deadline:
            return img, shot
        last = img
        time.sleep(0.2)


def region(img, rect):
    x, y, w, h = rect
    return img.crop((x, y, x + w, y + h))


def colours(img, rect):
    """Counter of the colours in rect of img."""
    return Counter(region(img, rect).getdata())


def ring(img, rect, width=2):
    """Counter of the colours in a band `width` pixels wide just outside rect."""
    x, y, w, h = rect
    c = Counter()
    c.update(colours(img, (x - width, y - width, w + 2 * width, width)))
    c.update(colours(img, (x - width, y + h, w + 2 * width, width)))
    c.update(colours(img, (x - width, y, width, h)))
    c.update(colours(img, (x + w, y, width, h)))
    return c


def is_ink(pixel, background, tolerance=3):
    """Black drawn with some coverage over background: every channel is the
    background's scaled by one common factor below 1."""
    if pixel == background:
        return False
    ref = max(range(3), key=lambda i: background[i])
    if background[ref] == 0:
        return False
    k = pixel[ref] / background[ref]
    return k < 1 and all(abs(p - b * k) <= tolerance for p, b in zip(pixel, background))
