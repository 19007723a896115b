#!/usr/bin/python3
"""Links page: each button tells where it goes before it is clicked, as the
description a screen reader speaks and as a tooltip under the pointer, the
address exactly as the window's table stores it."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import procs  # noqa: E402
from links_fixtures import centre, open_links_page, region, stored_addresses  # noqa: E402
from PIL import Image  # noqa: E402
from quendal_ui import PAGE3_BUTTONS, page3_buttons, park_pointer  # noqa: E402


def tooltip_windows(x, pid):
    """(x, y, w, h) of the program's mapped tooltip windows, in screen coordinates."""
    found = []
    for child in x.root.query_tree().children:
        wid = child.id
        if not x.is_viewable(wid) or x.pid(wid) != pid:
            continue
        types = [x.atom_name(a) for a in (x.prop(wid, "_NET_WM_WINDOW_TYPE") or [])]
        if "_NET_WM_WINDOW_TYPE_TOOLTIP" in types:
            g = child.get_geometry()
            found.append((g.x, g.y, g.width, g.height))
    return found


class LinkButtonsSayWhereTheyGo(harness.QuendalTestCase):
    def test_accessible_descriptions_are_the_stored_addresses(self):
        # The toolkit reads a button's description from its tooltip text: this
        # is also what the tooltip says.
        s = self.session()
        app, tree = open_links_page(self, s)
        placed = page3_buttons(app, tree)
        # 按钮2's has no scheme (the desktop's open layer adds one when clicked),
        # and 按钮4's keeps its trailing slash.
        stored = stored_addresses()
        for name, address in stored.items():
            with self.subTest(button=name):
                self.assertEqual(placed[name].description, address)
        # Nothing else on the page claims an address.
        others = [n for n in tree.by_role("label", "image", "page-tab") if n.description in stored.values()]
        self.assertEqual(others, [])

    def test_tooltip_shows_under_the_pointer_and_goes_away(self):
        s = self.session()
        app, _ = open_links_page(self, s)
        for name in stored_addresses():
            with self.subTest(button=name):
                park_pointer(s)
                procs.wait_until(lambda: not tooltip_windows(s.x, app.pid), 5.0)
                self.assertEqual(tooltip_windows(s.x, app.pid), [], "a tooltip stayed after the pointer left")
                px, py = app.to_screen(*centre(PAGE3_BUTTONS[name]))
                s.move_pointer(px, py)
                procs.wait_until(lambda: tooltip_windows(s.x, app.pid), 8.0)
                tips = tooltip_windows(s.x, app.pid)
                shot = s.screenshot(f"tooltip-{name}")
                self.assertEqual(len(tips), 1, f"tooltips while over {name}: {tips}")
                tx, ty, tw, th = tips[0]
                # Below the pointer, near it, wide enough for an address.
                self.assertTrue(py < ty < py + 80 and tx <= px + 20 and px - 20 <= tx + tw, (px, py, tips))
                self.assertGreater(tw, 100)
                with Image.open(shot) as im:
                    inside = region(im.convert("RGB"), (tx, ty, tw, th))
                self.assertGreater(len(set(inside.getdata())), 2, "the tooltip shows no text")
        park_pointer(s)
        procs.wait_until(lambda: not tooltip_windows(s.x, app.pid), 5.0)
        self.assertEqual(tooltip_windows(s.x, app.pid), [])


if __name__ == "__main__":
    harness.main()
