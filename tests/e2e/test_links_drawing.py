#!/usr/bin/python3
"""What the links page draws, read from screenshots: the picture at its
natural size in the box's corner with the face colour around it, and the two
labels as bare black glyphs over the page."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image, ImageChops  # noqa: E402

import harness  # noqa: E402
from links_fixtures import (  # noqa: E402
    LABELS, PICTURE_BOX, PICTURE_FILE, colours, is_ink, open_links_page, region, ring,
    settled_client_image)
from quendal_ui import LINKS_PAGE, TAB_CONTROL, on_screen, park_pointer, select_tab, to_client  # noqa: E402


def describe(counter, n=4):
    return ", ".join(f"{c}x{k}" for c, k in counter.most_common(n))


class PictureBox(harness.QuendalTestCase):
    def check_picture(self, img, picture, tag):
        bx, by, bw, bh = PICTURE_BOX
        pw, ph = picture.size
        shown = region(img, (bx, by, pw, ph))
        diff = ImageChops.difference(shown, picture)
        bad = diff.getbbox()
        if bad:
            shown.save(os.path.join(self.artifact_dir, f"{tag}-picture-seen.png"))
            diff.point(lambda v: 255 if v else 0).save(
                os.path.join(self.artifact_dir, f"{tag}-picture-diff.png"))
            wrong = sum(1 for p in diff.getdata() if p != (0, 0, 0))
            largest = max(max(p) for p in diff.getdata())
            self.fail(f"{tag}: {wrong} of {pw * ph} pixels differ from {os.path.basename(PICTURE_FILE)}"
                      f" (largest channel difference {largest}), within {bad} of the picture")

        right = colours(img, (bx + pw, by, bw - pw, bh))
        below = colours(img, (bx, by + ph, bw, bh - ph))
        self.assertEqual(len(right), 1, f"{tag}: right of the picture not one colour: {describe(right)}")
        self.assertEqual(len(below), 1, f"{tag}: below the picture not one colour: {describe(below)}")
        self.assertEqual(right.keys(), below.keys(), f"{tag}: fill differs right of and below the picture")
        return next(iter(right))

    def test_picture_at_natural_size_in_the_corner_with_face_colour_around(self):
        with Image.open(PICTURE_FILE) as f:
            picture = f.convert("RGB")
        s = self.session()
        app, tree = open_links_page(self, s)
        pictures = on_screen(app, tree, "image")
        self.assertEqual([to_client(app, p.extents) for p in pictures], [PICTURE_BOX], tree.describe())
        img, _ = settled_client_image(app, "links-page")
        fill = self.check_picture(img, picture, "first look")

        # The window's own background, to the right of the tab control, is the
        # theme's face colour the box must be filled with.
        tw = TAB_CONTROL[2]
        _, _, cw, ch = app.client_geometry()
        window_bg = colours(img, (tw, 0, cw - tw, ch))
        self.assertEqual(len(window_bg), 1, f"window background not uniform: {describe(window_bg)}")
        self.assertEqual(fill, next(iter(window_bg)),
                         "the picture box is not filled with the window's face colour")

        # Back from a web page the box must be drawn again just the same.
        select_tab(app, 0)
        select_tab(app, LINKS_PAGE)
        park_pointer(s)
        img, _ = settled_client_image(app, "links-page-again")
        self.assertEqual(self.check_picture(img, picture, "after page 1"), fill)


class TransparentLabels(harness.QuendalTestCase):
    def test_labels_draw_black_glyphs_over_the_page_background(self):
        s = self.session()
        app, tree = open_links_page(self, s)
        img, _ = settled_client_image(app, "links-page")
        labels = {to_client(app, n.extents): n.name for n in on_screen(app, tree, "label")}
        for name, (rect, text) in LABELS.items():
            with self.subTest(label=name):
                self.assertEqual(labels.get(rect), text, f"labels on screen: {labels}")
                w, h = rect[2], rect[3]
                around = ring(img, rect)
                self.assertEqual(len(around), 1, f"page around {name} not one colour: {describe(around)}")
                page = next(iter(around))

                inside = region(img, rect)
                pixels = list(inside.getdata())
                foreign = [(i % w, i // w, p) for i, p in enumerate(pixels)
                           if p != page and not is_ink(p, page)]
                self.assertEqual(foreign[:10], [],
                                 f"{name}: pixels that are neither page {page} nor black ink over it")
                ink = [(i % w, i // w) for i, p in enumerate(pixels) if p != page]
                dark = [p for p in pixels if max(p) <= 64]
                self.assertGreaterEqual(len(dark), 10, f"{name}: no dark glyph pixels")

                left = min(px for px, _ in ink)
                right = max(px for px, _ in ink)
                top = min(py for _, py in ink)
                bottom = max(py for _, py in ink)
                self.assertLessEqual(left, 3, f"{name}: text does not start at the left edge")
                # Centred on one line: ink as far from the top as from the bottom, give or take
                # the font's uneven ascent and descent.
                self.assertLessEqual(abs(top - (h - 1 - bottom)), 3,
                                     f"{name}: ink rows {top}..{bottom} not centred in {h}")
                # Past the text and between the glyphs the page shows, not a box behind the text.
                tail = colours(inside, (right + 1, 0, w - right - 1, h))
                self.assertEqual(set(tail), {page}, f"{name}: right of the text: {describe(tail)}")
                in_box = (right - left + 1) * (bottom - top + 1)
                bare = in_box - len(ink)
                self.assertGreater(bare / in_box, 0.25,
                                   f"{name}: only {bare} of {in_box} pixels among the glyphs show the page")


if __name__ == "__main__":
    harness.main()
