#!/usr/bin/python3
"""Video on a page that is not shown keeps playing, muted or with sound (the
machine has no sound device; the clock still has to run)."""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from quendal_ui import LINKS_PAGE, close_with_escape, select_tab  # noqa: E402
from web_fixtures import (  # noqa: E402
    serve_start_pages, PLACE_A, at, beacons_during, click_in_view, current_doc, make_clip, page, ranged,
    wait_beacons)

MEDIA_HOST = "media.test"
CLIP_SECONDS = 40
WATCH = 4.0


def video_page(view, sound):
    """Muted: plays by itself. With sound: the engine lets only a user's click
    start it, so the page has a play button."""
    clip = "sound.webm" if sound else "silent.webm"
    attrs = f"id='v' src='http://{MEDIA_HOST}/{clip}' preload='auto'"
    attrs += "" if sound else " autoplay muted"
    body = at("video", (0, 80, 320, 240), attrs)
    if sound:
        body += at("button", PLACE_A,
                   "onclick=\"var v = document.getElementById('v'); v.muted = false; v.play()\"", "play")
    return page(f"view{view}", body=body, script=(
        "window.extraBeacon = function () { var v = document.getElementById('v');"
        " return '&ct=' + v.currentTime + '&paused=' + v.paused + '&muted=' + v.muted +"
        " '&dur=' + v.duration + '&err=' + (v.error ? v.error.code : 0); };"))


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
        s = self.session(label=f"sound-in-view{sound_in}")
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
        got = beacons_during(s.proxy, f"view{view}", WATCH, doc)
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


if __name__ == "__main__":
    harness.main()
