#!/usr/bin/python3
"""Video on a page that is not shown keeps playing, muted or with sound (the
machine has no sound device; the clock still has to run), however often the
pages are switched; a window that such a page opened still shows its video."""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import LINKS_PAGE, close_with_escape, select_tab  # noqa: E402
from web_fixtures import (  # noqa: E402
    serve_start_pages, BEACON_MS, PLACE_A, VIEW_SIZES, at, beacons_during, click_in_view, current_doc, make_clip,
    page, ranged, wait_beacons, wait_other_windows)

MEDIA_HOST = "media.test"
CLIP_SECONDS = 40
WATCH = 4.0


def page_name(view):
    """A view's number, or the name of a page in a window of its own, as the page reports itself."""
    return view if isinstance(view, str) else f"view{view}"


def video_page(view, sound):
    """Muted: plays by itself. With sound: the engine lets only a user's click
    start it, so the page has a play button. Each beacon also says the page's
    layout viewport, how many resize events it saw and how the video is drawn.
    `view` is a view's number, or the name of a page in a window of its own."""
    clip = "sound.webm" if sound else "silent.webm"
    attrs = f"id='v' src='http://{MEDIA_HOST}/{clip}' preload='auto'"
    attrs += "" if sound else " autoplay muted"
    body = at("video", (0, 80, 320, 240), attrs)
    if sound:
        body += at("button", PLACE_A,
                   "onclick=\"var v = document.getElementById('v'); v.muted = false; v.play()\"", "play")
    return page(page_name(view), body=body, script=(
        "var resizes = 0; window.addEventListener('resize', function () { resizes++; });"
        "window.extraBeacon = function () { var v = document.getElementById('v');"
        " return '&ct=' + v.currentTime + '&paused=' + v.paused + '&muted=' + v.muted +"
        " '&dur=' + v.duration + '&err=' + (v.error ? v.error.code : 0) +"
        " '&iw=' + innerWidth + '&ih=' + innerHeight + '&resizes=' + resizes +"
        " '&drawn=' + [getComputedStyle(v).visibility, getComputedStyle(v).opacity,"
        " Math.round(v.getBoundingClientRect().width), Math.round(v.getBoundingClientRect().height)]; };"))


class HiddenVideo(harness.QuendalTestCase):
    @classmethod
    def setUpClass(cls):
        cls.clips_dir = tempfile.mkdtemp(prefix="quendal-clips-")
        cls.clips = {
            "silent.webm": make_clip(os.path.join(cls.clips_dir, "silent.webm"), CLIP_SECONDS),
            "sound.webm": make_clip(os.path.join(cls.clips_dir, "sound.webm"), CLIP_SECONDS, sound=True),
        }

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.clips_dir, ignore_errors=True)

    def start(self, sound_in):
        s = self.session(label=f"sound-in-view{sound_in}" if sound_in else "muted-in-both")
        for name, data in self.clips.items():
            s.proxy.route(MEDIA_HOST, f"/{name}", ranged(data, "video/webm"))
        serve_start_pages(s.proxy, lambda view: video_page(view, sound=view == sound_in))
        app = self.launch(s)
        docs = {v: current_doc(s.proxy, f"view{v}", 30) for v in (1, 2)}
        self.assertTrue(all(docs.values()), s.proxy.summary())
        return s, app, docs

    def press_play(self, s, app, view, doc):
        mark = s.proxy.mark()
        click_in_view(app, PLACE_A)

        def playing():
            got = wait_beacons(s.proxy, f"view{view}", 1, 0.2, mark, doc)
            return got and got[-1].get("paused") == "false" and float(got[-1]["ct"]) > 0.3
        self.assertTrue(harness.wait_until(playing, 20, 0.1),
                        f"view {view}'s video did not start playing with sound:\n"
                        f"{wait_beacons(s.proxy, f'view{view}', 1, 0.1, mark, doc)[-1:]}")

    def assert_advancing(self, s, view, doc, muted, where):
        got = beacons_during(s.proxy, page_name(view), WATCH, doc)
        self.assertGreaterEqual(len(got), 4, f"{where}: view {view}'s page hardly reported")
        first, last = got[0], got[-1]
        self.assertEqual(last["err"], "0", f"{where}: media error {last['err']}")
        self.assertEqual(last["muted"], "true" if muted else "false", where)
        self.assertGreaterEqual(float(last["dur"]), 30, f"{where}: clip is {last['dur']} s")
        self.assertEqual(last["paused"], "false", f"{where}: video paused at {last['ct']} s")
        played = float(last["ct"]) - float(first["ct"])
        elapsed = last["at"] - first["at"]
        # Playback keeps the wall clock's pace; a paused or throttled video
        # would stand still or crawl.
        self.assertGreater(played, 0.6 * elapsed,
                           f"{where}: view {view}'s video played {played:.2f} s in {elapsed:.2f} s")
        return got

    def test_sound_in_view_1_muted_in_view_2(self):
        s, app, docs = self.start(sound_in=1)
        self.press_play(s, app, 1, docs[1])
        self.assert_advancing(s, 2, docs[2], True, "page 2 never shown")
        select_tab(app, LINKS_PAGE)
        s.screenshot("links-page-while-videos-play")
        for view, muted in ((1, False), (2, True)):
            with self.subTest(view=view, muted=muted):
                self.assert_advancing(s, view, docs[view], muted, "links page shown")
        self.assertEqual(close_with_escape(app), 0)

    def test_sound_in_view_2_muted_in_view_1(self):
        s, app, docs = self.start(sound_in=2)
        select_tab(app, 1)
        self.press_play(s, app, 2, docs[2])
        s.screenshot("page-2-playing")
        self.assert_advancing(s, 1, docs[1], True, "page 2 shown")
        select_tab(app, LINKS_PAGE)
        for view, muted in ((1, True), (2, False)):
            with self.subTest(view=view, muted=muted):
                self.assert_advancing(s, view, docs[view], muted, "links page shown")
        media = s.proxy.requests(lambda r: r.host == MEDIA_HOST)
        self.assertTrue(media, "the clips never came through the proxy")
        self.assertEqual(close_with_escape(app), 0)

    def test_muted_videos_play_on_through_page_switches(self):
        # Each page is shown and left again several times: the view left
        # behind plays on at the clock's pace, its timers keep theirs, and
        # its page never sees its layout viewport change.
        s, app, docs = self.start(sound_in=None)
        for cycle in range(3):
            for shown, left in ((2, 1), (1, 2)):
                select_tab(app, shown - 1)
                where = f"cycle {cycle + 1}, page {shown} shown"
                with self.subTest(cycle=cycle, hidden=left):
                    got = self.assert_advancing(s, left, docs[left], True, where)
                    # A timer throttled for a hidden page beats about once a second.
                    self.assertGreaterEqual(len(got), 0.6 * WATCH * 1000 / BEACON_MS,
                                            f"{where}: view {left}'s timers beat {len(got)} times in {WATCH} s")
                    width, height = VIEW_SIZES[left]
                    for b in got:
                        self.assertEqual((b["iw"], b["ih"], b["resizes"]), (str(width), str(height), "0"),
                                         f"{where}: view {left}'s page saw its viewport change")
        self.assertEqual(close_with_escape(app), 0)

    def test_window_a_left_page_opened_shows_its_video(self):
        # The window is on screen while its opener's page is left: what the
        # left page's view is spared must not reach it.
        s = self.session(label="window-of-left-page")
        s.proxy.route(MEDIA_HOST, "/silent.webm", ranged(self.clips["silent.webm"], "video/webm"))
        s.proxy.route(MEDIA_HOST, "/window", harness.Response.html(video_page("window", sound=False)))
        opener = page("view1", body=at(
            "button", PLACE_A, f"onclick=\"window.open('http://{MEDIA_HOST}/window', 'w', 'width=640,height=420')\"",
            "open"))
        serve_start_pages(s.proxy, lambda view: opener if view == 1 else video_page(view, sound=False))
        app = self.launch(s)
        self.assertTrue(current_doc(s.proxy, "view1", 30), s.proxy.summary())
        click_in_view(app, PLACE_A)
        self.assertEqual(len(wait_other_windows(app, 1, 15)), 1, "the page opened no window")
        doc = current_doc(s.proxy, "window", 20)
        self.assertTrue(doc, s.proxy.summary())
        select_tab(app, 1)
        s.screenshot("page-2-shown-window-open")
        got = self.assert_advancing(s, "window", doc, True, "the opener's page left")
        # Seen, opaque and at its size, as the page laid it out.
        self.assertEqual({b["drawn"] for b in got}, {"visible,1,320,240"}, "the window's video is not drawn")
        self.assertEqual(close_with_escape(app), 0)


if __name__ == "__main__":
    harness.main()
