#!/usr/bin/python3
"""Find in page: Ctrl+F (or F3) opens a bar over the bottom edge of the view,
it finds as the user types, without regard to case, and counts the matches;
Enter/F3 and Shift+Enter/Shift+F3 step through them; Esc in the bar closes
only the bar and gives the page its keys back, where Esc closes the window."""

import collections
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from PIL import Image  # noqa: E402
from quendal_ui import WEB_VIEW_ROLES, close_with_escape, on_screen  # noqa: E402
from runaway_fixtures import HANG_DEADLINES, HANG_SLACK  # noqa: E402
from web_fixtures import serve_start_pages, VIEW_ORIGIN, beacons, current_doc, page, reports  # noqa: E402

COUNT = re.compile(r"^((\d+/)?\d+\+?|无匹配)$")
ENTRY_NAME = "在页面中查找"

TEXT = ("<p style='margin-top:200px;font:16px sans-serif'>A needle in the hay. Another NEEDLE here."
        " Hay, hay, and one more Needle at the end.</p>")
KEYS = "document.addEventListener('keydown', function (e) { note('key', e.key); });"
# A million matches of "q", made by the page itself to keep the fixture small.
MILLION = ("var p = document.createElement('p'); p.style.font = '12px monospace';"
           " p.textContent = 'q '.repeat(1000000); document.body.appendChild(p); note('hay', 'ready');")
# Three matches where the screen can be read, and a word that is none of them.
SPOTS = ((40, 120), (340, 120), (40, 260))
SPREAD = "".join(f"<div style='position:absolute;left:{x}px;top:{y}px;font:40px monospace'>needle</div>"
                 for x, y in SPOTS) + "<div style='position:absolute;left:40px;top:400px'>haystack</div>"
# The probe's period of the hang watch: a shown page that fails to answer for the deadline is ended
# within one more period.
PROBE_EVERY = 2.0


def find_bar(tree):
    """(entry, count text) of the find bar on screen, or None."""
    entries = [n for n in tree.by_role("text", "entry") if n.name == ENTRY_NAME and n.showing]
    if not entries:
        return None
    counts = [n.name for n in tree.by_role("label") if n.showing and COUNT.match(n.name)]
    return entries[0], (counts[0] if counts else "")


class FindInPage(harness.QuendalTestCase):
    def wait_count(self, app, expected, what):
        tree = app.wait_look(lambda t: (find_bar(t) or (None, None))[1] == expected)
        bar = find_bar(tree)
        self.assertIsNotNone(bar, f"{what}: no find bar\n{tree.describe(('text', 'entry', 'label'))}")
        self.assertEqual(bar[1], expected, what)
        return tree, bar

    def test_count_steps_and_escape_closes_only_the_bar(self):
        s = self.session()
        serve_start_pages(s.proxy, lambda view: page(f"view{view}", body=TEXT, script=KEYS))
        app = self.launch(s)
        self.assertTrue(current_doc(s.proxy, "view1", 30), s.proxy.summary())
        app.activate()
        app.click(VIEW_ORIGIN[0] + 600, VIEW_ORIGIN[1] + 450)   # the focus into the page
        self.assertIsNone(find_bar(app.look()), "a find bar before it was asked for")

        app.key("ctrl+f")
        tree = app.wait_look(lambda t: find_bar(t) is not None)
        bar = find_bar(tree)
        self.assertIsNotNone(bar, "Ctrl+F opened no find bar")
        entry = bar[0]
        self.assertTrue(entry.has("focused"), f"the find entry lacks the focus: {entry}")
        # Laid over the bottom edge of the view's own area.
        view = on_screen(app, tree, *WEB_VIEW_ROLES)[0]
        vx, vy, vw, vh = view.extents
        ex, ey, ew, eh = entry.extents
        self.assertTrue(vx <= ex and ex + ew <= vx + vw, f"entry {entry.extents} in view {view.extents}")
        self.assertTrue(vy + vh - 50 <= ey and ey + eh <= vy + vh, f"entry {entry.extents} in view {view.extents}")

        mark = s.proxy.mark()
        s.xdotool("type", "--delay", "60", "needle")
        self.wait_count(app, "1/3", "typed needle (three, in any case)")
        s.screenshot("found")
        self.assertEqual([r["v"] for r in reports(s.proxy, "note", "view1", mark)], [],
                         "the page saw keys typed into the find bar")
        for key, expected in (("Return", "2/3"), ("Return", "3/3"), ("Return", "1/3"), ("shift+Return", "3/3"),
                              ("F3", "1/3"), ("shift+F3", "3/3"), ("shift+F3", "2/3")):
            app.key(key)
            self.wait_count(app, expected, f"after {key}")
        s.xdotool("type", "--delay", "60", "x")
        self.wait_count(app, "无匹配", "needlex")
        app.key("BackSpace")
        self.wait_count(app, "1/3", "back to needle")

        # Esc in the bar: the bar goes, the window stays, and the page has the keys again.
        app.key("Escape")
        tree = app.wait_look(lambda t: find_bar(t) is None)
        self.assertIsNone(find_bar(tree), "Esc left the find bar open")
        time.sleep(1.0)
        self.assertTrue(app.alive(), "Esc in the find bar closed the window")
        self.assertEqual(app.windows(), [app.wid])
        mark = s.proxy.mark()
        app.key("k")
        self.assertTrue(harness.wait_until(
            lambda: [r for r in reports(s.proxy, "note", "view1", mark) if r["v"] == "k"], 5),
            "the page did not get its keys back after the find bar closed")

        # F3 with no bar open opens it, with the last text found again.
        app.key("F3")
        self.wait_count(app, "1/3", "F3 with the bar closed")
        # The close button, then Esc in the page closes the window as always.
        tree = app.look()
        close = [n for n in tree.by_role("push-button") if n.name == "关闭" and n.showing
                 and n.extents[1] >= vy + vh - 50]
        self.assertEqual(len(close), 1, tree.describe(("push-button",)))
        s.click(*close[0].center)
        tree = app.wait_look(lambda t: find_bar(t) is None)
        self.assertIsNone(find_bar(tree), "the close button left the find bar open")
        self.assertEqual(close_with_escape(app), 0)

    def test_a_million_matches_are_counted_to_a_thousand_and_the_page_lives(self):
        s = self.session()
        serve_start_pages(s.proxy, lambda view: page(f"view{view}", script=MILLION))
        app = self.launch(s)
        self.assertTrue(harness.wait_until(
            lambda: reports(s.proxy, "note", "view1"), 60), "the page never made its matches")
        doc = current_doc(s.proxy, "view1", 30)
        app.activate()
        app.click(VIEW_ORIGIN[0] + 600, VIEW_ORIGIN[1] + 450)
        app.key("ctrl+f")
        self.assertIsNotNone(find_bar(app.wait_look(lambda t: find_bar(t) is not None)), "Ctrl+F opened no find bar")
        s.xdotool("type", "q")
        self.wait_count(app, "1/1000+", "one letter with a million matches")
        s.screenshot("thousand")
        # Past the shown page's hang deadline, with room for a slow machine: the page, not the program's
        # page in its place, still runs its script.
        time.sleep(HANG_DEADLINES[0] + PROBE_EVERY + HANG_SLACK)
        mark = s.proxy.mark()
        self.assertTrue(harness.wait_until(lambda: beacons(s.proxy, "view1", mark, doc), 10),
                        "the page stopped after the find:\n" + s.proxy.summary())
        heads = [n.name for n in app.look().by_role("heading") if "无响应" in n.name]
        self.assertEqual(heads, [], "the page was ended as not answering")
        for key, expected in (("Return", "2/1000+"), ("shift+Return", "1/1000+"), ("shift+Return", "1000+")):
            app.key(key)
            self.wait_count(app, expected, f"after {key}")
        self.close_bar_and_window(app)

    def test_reopening_selects_the_old_text_and_the_current_match_stands_out(self):
        s = self.session()
        serve_start_pages(s.proxy, lambda view: page(f"view{view}", body=SPREAD))
        app = self.launch(s)
        self.assertTrue(current_doc(s.proxy, "view1", 30), s.proxy.summary())
        app.activate()
        app.click(VIEW_ORIGIN[0] + 600, VIEW_ORIGIN[1] + 450)
        app.key("ctrl+f")
        self.assertIsNotNone(find_bar(app.wait_look(lambda t: find_bar(t) is not None)), "Ctrl+F opened no find bar")
        s.xdotool("type", "--delay", "60", "needle")
        self.wait_count(app, "1/3", "typed needle")
        for current, shot in ((0, "first"), (1, "second")):
            if current:
                app.key("Return")
                self.wait_count(app, "2/3", "after Return")
            colours = self.match_colours(app, shot)
            others = [c for i, c in enumerate(colours) if i != current]
            where = f"match colours {colours}, current {current}"
            self.assertEqual(others[0], others[1], where)
            # A colour of its own, not the grey of a selection in a view without the focus.
            self.assertGreaterEqual(max(colours[current]) - min(colours[current]), 100, where)
            self.assertGreaterEqual(max(abs(a - b) for a, b in zip(colours[current], others[0])), 60, where)

        # Closed and opened again: what is typed replaces the old text.
        app.key("Escape")
        app.wait_look(lambda t: find_bar(t) is None)
        app.key("ctrl+f")
        self.wait_count(app, "1/3", "the old text found again on reopening")
        s.xdotool("type", "--delay", "60", "hay")
        self.wait_count(app, "1/1", "typed hay over the old text")
        self.close_bar_and_window(app)

    def match_colours(self, app, shot):
        """The most common colour inside each of the matches' boxes on the screen."""
        image = Image.open(app.session.screenshot(shot)).convert("RGB")
        out = []
        for x, y in SPOTS:
            sx, sy = app.to_screen(VIEW_ORIGIN[0] + x, VIEW_ORIGIN[1] + y)
            box = image.crop((sx + 4, sy + 8, sx + 130, sy + 40))
            out.append(collections.Counter(box.getdata()).most_common(1)[0][0])
        return out

    def close_bar_and_window(self, app):
        """Esc in the bar closes the bar; the next, in the page, the window."""
        app.key("Escape")
        self.assertIsNone(find_bar(app.wait_look(lambda t: find_bar(t) is None)), "Esc left the find bar open")
        self.assertEqual(close_with_escape(app), 0)


if __name__ == "__main__":
    harness.main()
