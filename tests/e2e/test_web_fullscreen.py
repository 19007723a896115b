#!/usr/bin/python3
"""Full screen asked for by a page: the view fills the screen in a window of
its own, Esc or the page puts it back where it was, and the main window
neither moves nor changes size meanwhile; Esc then ends full screen only."""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import WEB_VIEW_ROLES, close_with_escape, on_screen, select_tab, to_client  # noqa: E402
from PIL import Image, ImageChops, ImageFilter  # noqa: E402
from web_fixtures import (  # noqa: E402
    serve_start_pages, PLACE_A, PLACE_B, PLACE_D, VIEW_ORIGIN, VIEW_SIZES, at, beacons_during, click_in_view,
    current_doc, make_clip, notes, ranged, wait_beacons,
    other_windows, page, wait_note)

EXIT_PLACE = PLACE_D


def full_screen_page(view):
    return page(f"view{view}", body=(
        at("button", PLACE_A, "onclick='document.documentElement.requestFullscreen()'", "page")
        + at("video", PLACE_B, "id='clip' muted")
        + at("button", EXIT_PLACE, "onclick='document.exitFullscreen()'", "exit")),
        script=(
            # A click on the video itself asks for full screen of just the video.
            "document.getElementById('clip').addEventListener('click', function (e) {"
            "  e.target.requestFullscreen(); });"))

MEDIA_HOST = "media.test"
CLIP_PLACE = (0, 80, 320, 240)
# The clip's own full-screen button, at the top-left corner of its controls
# at the clip's size, in clip coordinates.
CONTROLS_FULL_SCREEN = (30, 21)


def playing_page(view, controls=False, in_flow=False, extra=""):
    """A moving clip that plays by itself and goes full screen on a click, or
    with controls by its own full-screen button. The page notes what it sees:
    its clip's attributes at the start and after full screen, and at each
    change that reaches the clip, the full-screen element, the event's target
    and whether the clip says it is full screen."""
    clip = (f"id='clip' src='http://{MEDIA_HOST}/moving.webm' autoplay muted loop"
            + (" controls" if controls else ""))
    w, h = CLIP_PLACE[2:]
    return page(f"view{view}", body=(
        # In the flow of a box of the page's, or placed by itself.
        at("div", CLIP_PLACE, "", f"<video {clip} width='{w}' height='{h}'></video>")
        if in_flow else at("video", CLIP_PLACE, clip)),
        script=(
            "var clip = document.getElementById('clip');"
            + ("" if controls else
               "clip.addEventListener('click', function () { note('clicked', 'clip'); clip.requestFullscreen(); });")
            + "document.addEventListener('fullscreenerror', function (e) { note('fullscreenerror', e.target.id); });"
            + "function attrs() { return Array.prototype.map.call(clip.attributes,"
            "  function (a) { return a.name + '=' + a.value; }).join(' '); }"
            "note('attrs', attrs());"
            "clip.addEventListener('fullscreenchange', function (e) {"
            "  var fs = document.fullscreenElement;"
            "  note('clipchange', (fs ? fs.id || 'root' : '') + ' ' + e.target.id + ' ' + clip.webkitDisplayingFullscreen);"
            "  if (!fs) note('attrs', attrs()); });"
            "window.extraBeacon = function () {"
            "  return '&ct=' + clip.currentTime + '&paused=' + clip.paused; };" + extra))


# A player that swaps its video while full screen: the clip leaves the
# document a second after it has filled the screen.
TAKE_CLIP_OUT = (
    "clip.addEventListener('fullscreenchange', function () {"
    "  if (document.fullscreenElement === clip)"
    "    setTimeout(function () { clip.remove(); note('removed', clip.isConnected); }, 1000); });")


def picture_colours(img):
    """How many colours each cover a twentieth of img: the clip's bars give
    several, while an empty black (or background-coloured) box gives one."""
    small = img.resize((64, 48)).quantize(colors=16)
    return sum(1 for count, _ in small.getcolors() if count >= 64 * 48 // 20)


def lit_box(img, floor=24):
    """The bounding box of the pixels brighter than floor: where a picture is,
    on black. A lone pixel does not count; a scroll bar's thin line does."""
    lit = img.convert("L").point(lambda v: 255 if v > floor else 0)
    return lit.filter(ImageFilter.MinFilter(3)).getbbox()


def changed_share(a, b):
    """The share of pixels that differ between two images of one size."""
    diff = ImageChops.difference(a, b).convert("L")
    return sum(diff.histogram()[16:]) / (diff.width * diff.height)


def grab(s, name, box):
    with Image.open(s.screenshot(name)) as im:
        return im.convert("RGB").crop(box)


class FullScreen(harness.QuendalTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.clips_dir = tempfile.mkdtemp(prefix="quendal-fullscreen-")
        cls.clip = make_clip(os.path.join(cls.clips_dir, "moving.webm"), 40, moving=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.clips_dir, ignore_errors=True)
        super().tearDownClass()

    def assert_playing(self, s, doc, where, name="view1"):
        got = beacons_during(s.proxy, name, 2.0, doc)
        self.assertGreaterEqual(len(got), 4, f"{where}: the page hardly reported")
        played = float(got[-1]["ct"]) - float(got[0]["ct"])
        elapsed = got[-1]["at"] - got[0]["at"]
        self.assertEqual(got[-1]["paused"], "false", f"{where}: the video paused")
        self.assertGreater(played, 0.6 * elapsed, f"{where}: the video played {played:.2f} s in {elapsed:.2f} s")

    def assert_moving_picture(self, s, box, where, timeout=10.0):
        """Two screenshots of box half a second apart both show a picture, and
        it moved between them (retried: the first frames take a moment)."""
        seen = []

        def moving_picture():
            a = grab(s, f"{where}-a", box)
            time.sleep(0.5)
            b = grab(s, f"{where}-b", box)
            seen.append((picture_colours(a), picture_colours(b), round(changed_share(a, b), 3)))
            return min(seen[-1][:2]) >= 4 and seen[-1][2] > 0.02
        self.assertTrue(harness.wait_until(moving_picture, timeout, 0.1),
                        f"{where}: no moving picture (colours, colours, changed share): {seen}")

    def start_full_screen_video(self, controls=False, in_flow=False, extra=""):
        """Page 1 plays the clip in the view, then a click makes it full screen:
        on the clip itself, or with controls on their full-screen button."""
        s = self.session()
        s.proxy.route(MEDIA_HOST, "/moving.webm", ranged(self.clip, "video/webm"))
        serve_start_pages(s.proxy, lambda view: playing_page(view, controls, in_flow, extra))
        app = self.launch(s)
        before = app.outer_geometry()
        doc = current_doc(s.proxy, "view1", 30)
        self.assertTrue(doc, s.proxy.summary())
        self.assertTrue(harness.wait_until(
            lambda: float(wait_beacons(s.proxy, "view1", 1, 0.2, 0, doc)[-1].get("ct", 0)) > 0.5, 20, 0.1),
            "the video never started")
        x, y, w, h = CLIP_PLACE
        ox, oy = app.client_geometry()[:2]
        in_view = (ox + VIEW_ORIGIN[0] + x, oy + VIEW_ORIGIN[1] + y,
                   ox + VIEW_ORIGIN[0] + x + w, oy + VIEW_ORIGIN[1] + y + h)
        self.assert_moving_picture(s, in_view, "in-view-before")

        mark = s.proxy.mark()
        if controls:
            # The controls show while the pointer is over the clip.
            app.activate()
            s.move_pointer((in_view[0] + in_view[2]) // 2, (in_view[1] + in_view[3]) // 2)
            time.sleep(1.0)
            s.click(in_view[0] + CONTROLS_FULL_SCREEN[0], in_view[1] + CONTROLS_FULL_SCREEN[1])
        else:
            click_in_view(app, CLIP_PLACE)
            # A click that the page never saw was lost on its way through a
            # busy X server and window manager, before the program: clicked again.
            if not wait_note(s.proxy, "view1", "clicked", 5, mark):
                print("the page saw no click on its clip: clicking again", file=sys.stderr)
                click_in_view(app, CLIP_PLACE)
        went = wait_note(s.proxy, "view1", "fullscreen", 15, mark, value="clip")
        self.assertTrue(went, "the video never went full screen; the page noted "
                        f"{[(n['ev'], n['v']) for n in notes(s.proxy, 'view1', after=mark)]}")
        full = harness.wait_until(lambda: next(
            (w for w in other_windows(app) if s.x.client_geometry(w) == (0, 0, *s.screen)), None), 10)
        self.assertTrue(full, "no full-screen window")
        return s, app, doc, in_view, before

    def assert_back_in_place(self, s, app, mark, before, view=1, what=""):
        """The page heard that it left full screen, the full-screen window has
        gone, and the main window and the very same view are back as they were."""
        name, where = f"view{view}", f"{what}: " if what else ""
        self.assertTrue(wait_note(s.proxy, name, "fullscreen", 10, mark, value=""),
                        f"{where}the page still thinks it is full screen")
        self.assertTrue(harness.wait_until(lambda: not other_windows(app), 10),
                        f"{where}full-screen window still there: {other_windows(app)}")
        self.assertEqual(app.settled_outer_geometry(), before, f"{where}main window moved")
        tree = app.wait_look(lambda t: len(on_screen(app, t, *WEB_VIEW_ROLES)) == 1)
        self.assertEqual([to_client(app, n.extents) for n in on_screen(app, tree, *WEB_VIEW_ROLES)],
                         [(*VIEW_ORIGIN, *VIEW_SIZES[view])], tree.describe())

    def test_full_screen_video_plays_and_comes_back(self):
        s, app, doc, in_view, before = self.start_full_screen_video()
        self.assert_playing(s, doc, "full screen")
        back = s.proxy.mark()
        s.key("Escape")
        self.assert_back_in_place(s, app, back, before)
        # The same document goes on playing, and its picture in the view moves again.
        self.assert_playing(s, doc, "after full screen")
        self.assert_moving_picture(s, in_view, "in-view-after")
        self.assertEqual(close_with_escape(app), 0, "Esc after full screen")

    def test_full_screen_video_shows_its_picture(self):
        """Asked for by the page or by the clip's own controls, the clip fills
        the screen with its moving picture; the page sees its clip full screen,
        told from the clip, and afterwards the clip as it had it, playing in
        its place. A clip in the flow of its page was the one to stall."""
        for controls, in_flow in ((False, False), (False, True), (True, False), (True, True)):
            with self.subTest(controls=controls, in_flow=in_flow):
                s, app, doc, in_view, before = self.start_full_screen_video(controls, in_flow)
                # The clip is 4:3: whatever the screen's shape, its middle half is picture.
                sw, sh = s.screen
                self.assert_moving_picture(s, (sw // 4, sh // 4, 3 * sw // 4, 3 * sh // 4), "full-screen")
                # As large as the screen lets it be, in the middle, and only
                # black around it: nothing of the page shows beside it.
                pw, ph = min(sw, sh * 4 // 3), min(sh, sw * 3 // 4)
                want = ((sw - pw) // 2, (sh - ph) // 2, (sw + pw) // 2, (sh + ph) // 2)
                with Image.open(s.screenshot("full-screen-whole")) as im:
                    got = lit_box(im)
                self.assertTrue(got and all(abs(g - w) <= 3 for g, w in zip(got, want)),
                                f"picture at {got}, wanted {want} with black around it")
                self.assertEqual([n["v"] for n in notes(s.proxy, "view1", "clipchange")], ["clip clip true"])
                back = s.proxy.mark()
                s.key("Escape")
                self.assertTrue(wait_note(s.proxy, "view1", "fullscreen", 10, back, value=""),
                                "the page still thinks it is full screen")
                self.assertTrue(harness.wait_until(lambda: not other_windows(app), 10),
                                "full-screen window still there")
                self.assertEqual([n["v"] for n in notes(s.proxy, "view1", "clipchange")],
                                 ["clip clip true", " clip false"])
                seen = [n["v"] for n in notes(s.proxy, "view1", "attrs")]
                self.assertEqual(len(seen), 2, seen)
                self.assertEqual(seen[1], seen[0], "the clip came back changed")
                self.assert_playing(s, doc, "after full screen")
                self.assert_moving_picture(s, in_view, "in-view-after")
                self.assertEqual(close_with_escape(app), 0, "Esc after full screen")

    def test_a_clip_taken_out_of_its_page_ends_full_screen(self):
        """A clip that its page takes out of the document while it fills the
        screen ends full screen, as the engine's own full screen of an element
        does: the page hears of it and the view is back in its place, rather
        than a black screen until Esc."""
        for controls, in_flow in ((False, False), (False, True), (True, False)):
            with self.subTest(controls=controls, in_flow=in_flow):
                s, app, doc, in_view, before = self.start_full_screen_video(controls, in_flow, TAKE_CLIP_OUT)
                mark = s.proxy.mark()
                self.assertTrue(wait_note(s.proxy, "view1", "removed", 10, mark, value="false"),
                                "the page never took its clip out")
                self.assert_back_in_place(s, app, mark, before)
                # The page goes on (its beacons), and the root is the page's again: nothing of ours is left on it.
                got = beacons_during(s.proxy, "view1", 1.5, doc)
                self.assertGreaterEqual(len(got), 3, "the page stopped reporting")
                self.assertEqual(got[-1]["fs"], "0")
                self.assertEqual(close_with_escape(app), 0, "Esc after full screen")

    def test_full_screen_video_of_a_page_shown_again_plays(self):
        """Page 2's clip, hidden at the start and then shown, plays on full
        screen with its moving picture."""
        s = self.session()
        s.proxy.route(MEDIA_HOST, "/moving.webm", ranged(self.clip, "video/webm"))
        serve_start_pages(s.proxy, lambda view: playing_page(view, in_flow=True))
        app = self.launch(s)
        doc = current_doc(s.proxy, "view2", 30)
        self.assertTrue(doc, s.proxy.summary())
        select_tab(app, 1)
        self.assertTrue(harness.wait_until(
            lambda: float(wait_beacons(s.proxy, "view2", 1, 0.2, 0, doc)[-1].get("ct", 0)) > 0.5, 20, 0.1),
            "the video never started")
        mark = s.proxy.mark()
        click_in_view(app, CLIP_PLACE)
        self.assertTrue(wait_note(s.proxy, "view2", "fullscreen", 10, mark, value="clip"),
                        "the video never went full screen")
        self.assert_playing(s, doc, "full screen", "view2")
        sw, sh = s.screen
        self.assert_moving_picture(s, (sw // 4, sh // 4, 3 * sw // 4, 3 * sh // 4), "full-screen")

    def go_full_screen_and_back(self, s, app, view, what, place, leave):
        name = f"view{view}"
        before = app.outer_geometry()
        doc = current_doc(s.proxy, name, 30)
        self.assertTrue(doc, s.proxy.summary())
        mark = s.proxy.mark()
        click_in_view(app, place)
        self.assertTrue(wait_note(s.proxy, name, "fullscreen", 10, mark,
                                  value="clip" if what == "video" else "root"),
                        f"{what}: the page never went full screen")

        def full_window():
            for w in other_windows(app):
                geo = s.x.client_geometry(w)
                if geo == (0, 0, *s.screen) or "_NET_WM_STATE_FULLSCREEN" in s.x.net_wm_state(w):
                    return w
            return None

        win = harness.wait_until(full_window, 10)
        s.screenshot(f"{name}-{what}-full-screen")
        self.assertTrue(win, f"{what}: no full-screen window; others: "
                        f"{[(s.x.describe(w), s.x.client_geometry(w)) for w in other_windows(app)]}")
        harness.wait_until(lambda: s.x.client_geometry(win) == (0, 0, *s.screen), 5)
        self.assertEqual(s.x.client_geometry(win), (0, 0, *s.screen), f"{what}: full-screen window")
        self.assertEqual(s.x.pid(win), app.pid)
        self.assertEqual(app.outer_geometry(), before, f"{what}: main window moved while full screen")
        self.assertTrue(harness.wait_until(lambda: s.x.active_window() == win, 5),
                        f"{what}: the full-screen window is not the active one")
        self.assertGreater(len(beacons_during(s.proxy, name, 1.0, doc)), 0,
                           f"{what}: the page stopped in full screen")

        back = s.proxy.mark()
        leave(s)
        self.assert_back_in_place(s, app, back, before, view, what)
        self.assertTrue(app.alive(), f"{what}: program ended on leaving full screen")
        self.assertGreater(len(beacons_during(s.proxy, name, 1.0, doc)), 0,
                           f"{what}: the page stopped after full screen")
        s.screenshot(f"{name}-{what}-back")

    def test_full_screen_and_back(self):
        s = self.session()
        serve_start_pages(s.proxy, full_screen_page)
        app = self.launch(s)

        def esc(s):
            s.key("Escape")

        def page_exit(s):
            x, y, w, h = EXIT_PLACE
            s.click(x + w // 2, y + h // 2)     # the page fills the screen from (0, 0)

        for view, what, place, leave in (
                (1, "page", PLACE_A, esc),
                (1, "video", PLACE_B, esc),
                (1, "page-exits", PLACE_A, page_exit),
                (2, "page", PLACE_A, esc)):
            with self.subTest(view=view, what=what):
                if view == 2:
                    select_tab(app, 1)
                self.go_full_screen_and_back(s, app, view, what, place, leave)
        self.assertEqual(close_with_escape(app), 0, "Esc after full screen")


if __name__ == "__main__":
    harness.main()
