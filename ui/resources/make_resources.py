#!/usr/bin/python3
"""Draws Quendal's image resources: the program icon and the links page's picture.

Run with /usr/bin/python3 (python3-cairo, python3-pil and fonts-wqy-microhei from
Debian). The files are written next to this script. Nothing here reads the clock
or the environment, and PIL writes no ancillary chunks unless asked, so the same
packages give the same bytes on every run.
"""

import os
import sys

import cairo
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

# The classic 16-colour VGA palette, in its usual index order.
VGA = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]

# ---------------------------------------------------------------------------
# Program icon
# ---------------------------------------------------------------------------
#
# One design on a 48-unit grid: a small window with a cyan title strip holding
# an address field (the web links) and a play triangle in its body (the
# videos). The SVG and the cairo drawing below use the same numbers.

ICON_SVG = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
  <title>Quendal</title>
  <defs>
    <clipPath id="screen">
      <rect x="2" y="5" width="44" height="38" rx="5" ry="5"/>
    </clipPath>
  </defs>
  <rect x="2" y="5" width="44" height="38" rx="5" ry="5" fill="#0000AA"/>
  <rect x="2" y="5" width="44" height="9" fill="#00AAAA" clip-path="url(#screen)"/>
  <rect x="7" y="8" width="20" height="3" fill="#FFFFFF"/>
  <path d="M 2 14 L 46 14" stroke="#000000" stroke-width="2"/>
  <path d="M 19 19 L 19 38 L 35 28.5 Z"
        fill="#FFFFFF" stroke="#FFFFFF" stroke-width="2" stroke-linejoin="round"/>
  <rect x="2" y="5" width="44" height="38" rx="5" ry="5"
        fill="none" stroke="#000000" stroke-width="2"/>
</svg>
"""

BLACK, BLUE, CYAN, LIGHT_BLUE, WHITE = 0, 1, 3, 9, 15
# Edge pixels are blends of neighbouring shapes; letting them fall only on the
# design's own colours (plus light blue, the natural white-on-blue blend) keeps
# stray greys and greens out of the outline.
ICON_COLOURS = (BLACK, BLUE, CYAN, LIGHT_BLUE, WHITE)


def vga_rgb(index):
    return tuple(c / 255.0 for c in VGA[index])


def rounded_rect(cr, x, y, w, h, r):
    pi = 3.141592653589793
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, pi / 2)
    cr.arc(x + r, y + h - r, r, pi / 2, pi)
    cr.arc(x + r, y + r, r, pi, 3 * pi / 2)
    cr.close_path()


def draw_icon_vector(size, line):
    """Renders the 48-unit design at size px; line is the outline width in px.

    The outline is given in pixels rather than grid units so that it stays a
    whole, solid line at every size instead of scaling into a blur.
    """
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    cr = cairo.Context(surface)
    scale = size / 48.0
    cr.scale(scale, scale)
    unit = line / scale

    rounded_rect(cr, 2, 5, 44, 38, 5)
    cr.set_source_rgb(*vga_rgb(BLUE))
    cr.fill_preserve()
    cr.save()
    cr.clip()
    cr.rectangle(2, 5, 44, 9)
    cr.set_source_rgb(*vga_rgb(CYAN))
    cr.fill()
    cr.restore()
    cr.new_path()

    cr.rectangle(7, 8, 20, 3)
    cr.set_source_rgb(*vga_rgb(WHITE))
    cr.fill()

    cr.move_to(2, 14)
    cr.line_to(46, 14)
    cr.set_source_rgb(*vga_rgb(BLACK))
    cr.set_line_width(unit)
    cr.stroke()

    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(19, 19)
    cr.line_to(19, 38)
    cr.line_to(35, 28.5)
    cr.close_path()
    cr.set_source_rgb(*vga_rgb(WHITE))
    cr.fill_preserve()
    cr.set_line_width(2)
    cr.stroke()

    rounded_rect(cr, 2, 5, 44, 38, 5)
    cr.set_source_rgb(*vga_rgb(BLACK))
    cr.set_line_width(unit)
    cr.stroke()

    surface.flush()
    return Image.frombuffer("RGBA", (size, size), bytes(surface.get_data()),
                            "raw", "BGRa", surface.get_stride(), 1)


def nearest_colour(rgb, candidates):
    r, g, b = rgb
    # Weighted by how strongly the eye sees each primary.
    return min(candidates, key=lambda i: 3 * (VGA[i][0] - r) ** 2
               + 4 * (VGA[i][1] - g) ** 2 + 2 * (VGA[i][2] - b) ** 2)


def quantise_to_vga(image, candidates=tuple(range(16))):
    """Maps every pixel to a VGA colour or to full transparency.

    Returns a palette image whose palette holds only the VGA colours in use,
    after a transparent entry 0, so PIL can store it at 4 bits a pixel.
    """
    w, h = image.size
    src = image.load()
    indices = []
    for y in range(h):
        for x in range(w):
            r, g, b, a = src[x, y]
            indices.append(None if a < 128 else nearest_colour((r, g, b), candidates))
    used = sorted({i for i in indices if i is not None})
    remap = {vga: n + 1 for n, vga in enumerate(used)}
    out = Image.new("P", (w, h), 0)
    out.putdata([0 if i is None else remap[i] for i in indices])
    palette = [0, 0, 0]
    for vga in used:
        palette.extend(VGA[vga])
    out.putpalette(palette)
    out.info["transparency"] = 0
    return out


# At 16 px any render of the vector comes out soft, so the smallest size is laid
# out by hand on the pixel grid: same shapes and colours, no address field.
# Key: . transparent, K black, C cyan, B blue, W white, L light blue (the
# half-covered pixels along the triangle's slanted edges).
ICON_16 = [
    ".KKKKKKKKKKKKKK.",
    "KCCCCCCCCCCCCCCK",
    "KCCCCCCCCCCCCCCK",
    "KKKKKKKKKKKKKKKK",
    "KBBBBBBBBBBBBBBK",
    "KBBBBWLBBBBBBBBK",
    "KBBBBWWWLBBBBBBK",
    "KBBBBWWWWWBBBBBK",
    "KBBBBWWWWWWLBBBK",
    "KBBBBWWWWWWWWBBK",
    "KBBBBWWWWWWLBBBK",
    "KBBBBWWWWWBBBBBK",
    "KBBBBWWWLBBBBBBK",
    "KBBBBWLBBBBBBBBK",
    "KBBBBBBBBBBBBBBK",
    ".KKKKKKKKKKKKKK.",
]
ICON_16_KEY = {"K": BLACK, "C": CYAN, "B": BLUE, "W": WHITE, "L": LIGHT_BLUE}


def draw_icon_16():
    image = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    px = image.load()
    for y, row in enumerate(ICON_16):
        assert len(row) == 16, "icon row %d is %d wide" % (y, len(row))
        for x, ch in enumerate(row):
            if ch != ".":
                px[x, y] = VGA[ICON_16_KEY[ch]] + (255,)
    return image


def make_icons():
    written = []
    for size, line in ((16, None), (32, 2.0), (48, 2.0)):
        image = draw_icon_16() if size == 16 else draw_icon_vector(size, line)
        path = os.path.join(HERE, "icon-%d.png" % size)
        quantise_to_vga(image, ICON_COLOURS).save(path, optimize=False, compress_level=9)
        written.append(path)
    path = os.path.join(HERE, "icon.svg")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(ICON_SVG)
    written.append(path)
    return written


# ---------------------------------------------------------------------------
# Links page picture: a screenshot of the advertised tool's main window
# ---------------------------------------------------------------------------
#
# The picture is the whole window, frame included, drawn at 1:1 with the
# classic desktop metrics so it reads as a real capture next to the program's
# own controls.

PICTURE_SIZE = (684, 344)
FACE = (0xD4, 0xD0, 0xC8)
HILIGHT = (0xFF, 0xFF, 0xFF)
SHADOW = (0x80, 0x80, 0x80)
DARK = (0x40, 0x40, 0x40)
TITLE_LEFT = (0x0A, 0x24, 0x6A)
TITLE_RIGHT = (0xA6, 0xCA, 0xF0)

TOOL_TITLE = "岚影小助手 1.0"
TAB_CAPTIONS = ["常用功能", "系统设置"]
BUTTON_CAPTIONS = [
    ["一键清理垃圾", "网速测试", "屏幕截图"],
    ["定时关机", "批量改名", "文件粉碎"],
]
CREDIT = "by：小岚"


def font(px):
    return ImageFont.truetype(CJK_FONT, px, index=0)


def edge(d, box, top_left, bottom_right):
    """One ring of a 3D border; box is inclusive, as the classic GDI calls draw it."""
    x0, y0, x1, y1 = box
    d.line([(x0, y1 - 1), (x0, y0), (x1 - 1, y0)], fill=top_left)
    d.line([(x0, y1), (x1, y1), (x1, y0)], fill=bottom_right)


def raised_window(d, box):
    x0, y0, x1, y1 = box
    edge(d, box, FACE, DARK)
    edge(d, (x0 + 1, y0 + 1, x1 - 1, y1 - 1), HILIGHT, SHADOW)
    edge(d, (x0 + 2, y0 + 2, x1 - 2, y1 - 2), FACE, FACE)


def raised_button(d, box):
    x0, y0, x1, y1 = box
    d.rectangle(box, fill=FACE)
    edge(d, box, HILIGHT, DARK)
    edge(d, (x0 + 1, y0 + 1, x1 - 1, y1 - 1), FACE, SHADOW)


def text_centred(d, box, text, f, fill=(0, 0, 0), bold=False):
    x0, y0, x1, y1 = box
    cx, cy = (x0 + x1 + 1) // 2, (y0 + y1 + 1) // 2
    d.text((cx, cy), text, font=f, fill=fill, anchor="mm")
    if bold:
        # The CJK face has no bold; a one-pixel double strike is what the old
        # desktop did for its caption font too.
        d.text((cx + 1, cy), text, font=f, fill=fill, anchor="mm")


def title_bar(d, box):
    x0, y0, x1, y1 = box
    w = x1 - x0 + 1
    for i in range(w):
        t = i / (w - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(TITLE_LEFT, TITLE_RIGHT))
        d.line([(x0 + i, y0), (x0 + i, y1)], fill=colour)

    # The tool's own little icon: an orange tile with a white mark.
    ix, iy = x0 + 3, y0 + (y1 - y0 + 1 - 16) // 2
    d.rounded_rectangle((ix, iy, ix + 15, iy + 15), radius=3, fill=(0xF0, 0x8C, 0x1E),
                        outline=(0x9A, 0x4A, 0x00))
    text_centred(d, (ix, iy, ix + 15, iy + 15), "岚", font(12), fill=HILIGHT)

    f = font(13)
    d.text((ix + 21, (y0 + y1 + 1) // 2), TOOL_TITLE, font=f, fill=HILIGHT, anchor="lm")
    d.text((ix + 22, (y0 + y1 + 1) // 2), TOOL_TITLE, font=f, fill=HILIGHT, anchor="lm")

    # Minimise and close only: a fixed-size tool window offers no maximise.
    bw, bh = 16, 14
    by = y0 + (y1 - y0 + 1 - bh) // 2
    close = (x1 - 2 - bw + 1, by, x1 - 2, by + bh - 1)
    minimise = (close[0] - 2 - bw, by, close[0] - 3, by + bh - 1)
    for b in (minimise, close):
        raised_button(d, b)
    mx0, _, _, my1 = minimise
    d.rectangle((mx0 + 4, my1 - 4, mx0 + 9, my1 - 3), fill=(0, 0, 0))
    cx0, cy0, _, _ = close
    for k in range(2):
        d.line([(cx0 + 4 + k, cy0 + 3), (cx0 + 10 + k, cy0 + 9)], fill=(0, 0, 0))
        d.line([(cx0 + 10 + k, cy0 + 3), (cx0 + 4 + k, cy0 + 9)], fill=(0, 0, 0))


def tab(d, box, caption, f, selected):
    x0, y0, x1, y1 = box
    # The selected tab runs one row further down, over the panel's top edge,
    # so that it opens into its page.
    bottom = y1 + 1 if selected else y1
    d.rectangle((x0, y0, x1, bottom), fill=FACE)
    d.line([(x0, bottom), (x0, y0 + 2), (x0 + 2, y0), (x1 - 2, y0)], fill=HILIGHT)
    d.line([(x1 - 1, y0 + 1), (x1, y0 + 2), (x1, y1)], fill=DARK)
    d.line([(x1 - 1, y0 + 2), (x1 - 1, bottom)], fill=SHADOW)
    text_centred(d, (x0, y0, x1, y1 - 1), caption, f)


def tab_strip(d, left, top, panel_box):
    """Two tabs over a raised page panel, the first one selected."""
    px0, py0, px1, py1 = panel_box
    edge(d, panel_box, HILIGHT, DARK)
    edge(d, (px0 + 1, py0 + 1, px1 - 1, py1 - 1), FACE, SHADOW)

    f = font(13)
    spans, x = [], left
    for caption in TAB_CAPTIONS:
        w = int(d.textlength(caption, font=f)) + 20
        spans.append((caption, x, x + w - 1))
        x += w
    # The selected tab is two pixels larger all round and overlaps its
    # neighbour, so it is drawn last.
    for caption, a, b in spans[1:]:
        tab(d, (a, top, b, py0 - 1), caption, f, selected=False)
    caption, a, b = spans[0]
    tab(d, (a - 2, top - 2, b + 2, py0), caption, f, selected=True)


def make_picture():
    w, h = PICTURE_SIZE
    img = Image.new("RGB", PICTURE_SIZE, FACE)
    d = ImageDraw.Draw(img)

    raised_window(d, (0, 0, w - 1, h - 1))
    title_bar(d, (3, 3, w - 4, 24))

    panel = (8, 54, w - 9, h - 30)
    tab_strip(d, 10, 33, panel)

    # Six large buttons, two rows of three, evenly spaced inside the panel.
    margin, gap = 20, 18
    inner_w = panel[2] - panel[0] - 3 - 2 * margin
    inner_h = panel[3] - panel[1] - 3 - 2 * margin
    bw = (inner_w - 2 * gap) // 3
    bh = (inner_h - gap) // 2
    f = font(20)
    for row, captions in enumerate(BUTTON_CAPTIONS):
        for col, caption in enumerate(captions):
            x0 = panel[0] + 2 + margin + col * (bw + gap)
            y0 = panel[1] + 2 + margin + row * (bh + gap)
            box = (x0, y0, x0 + bw - 1, y0 + bh - 1)
            raised_button(d, box)
            text_centred(d, box, caption, f)

    f = font(13)
    d.text((w - 14, (panel[3] + h - 3) // 2), CREDIT, font=f, fill=(0, 0, 0), anchor="rm")

    path = os.path.join(HERE, "picture.png")
    img.save(path, optimize=False, compress_level=9)
    return path


if __name__ == "__main__":
    if not os.path.exists(CJK_FONT):
        # PIL would fall back to a bitmap font without CJK glyphs and draw boxes.
        sys.exit("make_resources.py: %s is missing (install fonts-wqy-microhei)" % CJK_FONT)
    for p in make_icons() + [make_picture()]:
        print("wrote", os.path.relpath(p, HERE))
