#!/usr/bin/python3
"""Checks the generated image resources in ui/resources against what the program relies on.

Usage: resources_check.py [RESOURCES_DIR]   (default: ../ui/resources next to this file)

The PNGs are read with the standard library only, so the check does not share a
decoder, or its mistakes, with the script that wrote them.
"""

import os
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}

VGA = {
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
}


class Bad(Exception):
    pass


def read_chunks(data):
    if not data.startswith(SIGNATURE):
        raise Bad("not a PNG signature")
    pos, chunks = len(SIGNATURE), []
    while pos < len(data):
        if pos + 8 > len(data):
            raise Bad("truncated chunk header at byte %d" % pos)
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc_bytes = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc_bytes) != 4:
            raise Bad("truncated %r chunk" % kind)
        if zlib.crc32(kind + body) != struct.unpack(">I", crc_bytes)[0]:
            raise Bad("bad CRC in %r chunk" % kind)
        chunks.append((kind, body))
        pos += 12 + length
        if kind == b"IEND":
            break
    if not chunks or chunks[0][0] != b"IHDR" or len(chunks[0][1]) != 13:
        raise Bad("first chunk is not a 13-byte IHDR")
    if chunks[-1][0] != b"IEND":
        raise Bad("no IEND chunk")
    return chunks


def header(chunks):
    w, h, depth, ctype, comp, filt, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    return {"width": w, "height": h, "depth": depth, "ctype": ctype, "interlace": interlace}


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode(data):
    """Returns (header, rows of RGBA tuples) for 8-bit and palette PNGs, non-interlaced."""
    chunks = read_chunks(data)
    ihdr = header(chunks)
    w, h, depth, ctype = ihdr["width"], ihdr["height"], ihdr["depth"], ihdr["ctype"]
    if ctype not in CHANNELS:
        raise Bad("unknown colour type %d" % ctype)
    if ihdr["interlace"]:
        raise Bad("interlaced PNGs are not handled by this check")
    if depth != 8 and not (ctype == 3 and depth in (1, 2, 4)):
        raise Bad("bit depth %d with colour type %d is not handled by this check" % (depth, ctype))

    palette, alpha = [], []
    for kind, body in chunks:
        if kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alpha = list(body)
    if ctype == 3 and not palette:
        raise Bad("palette image without PLTE")

    try:
        raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    except zlib.error as e:
        raise Bad("image data does not decompress: %s" % e)
    bits_pp = CHANNELS[ctype] * depth
    stride = (w * bits_pp + 7) // 8
    bpp = max(1, bits_pp // 8)
    if len(raw) != h * (stride + 1):
        raise Bad("image data is %d bytes, expected %d" % (len(raw), h * (stride + 1)))

    rows, prev = [], bytearray(stride)
    for y in range(h):
        ftype = raw[y * (stride + 1)]
        cur = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = cur[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                cur[i] = (cur[i] + a) & 0xFF
            elif ftype == 2:
                cur[i] = (cur[i] + b) & 0xFF
            elif ftype == 3:
                cur[i] = (cur[i] + ((a + b) >> 1)) & 0xFF
            elif ftype == 4:
                cur[i] = (cur[i] + paeth(a, b, c)) & 0xFF
            elif ftype != 0:
                raise Bad("unknown filter type %d on row %d" % (ftype, y))
        prev = cur

        row = []
        for x in range(w):
            if ctype == 3:
                per_byte = 8 // depth
                byte = cur[x // per_byte]
                shift = 8 - depth * (x % per_byte + 1)
                index = (byte >> shift) & ((1 << depth) - 1)
                if index >= len(palette):
                    raise Bad("palette index %d out of range at (%d, %d)" % (index, x, y))
                row.append(palette[index] + (alpha[index] if index < len(alpha) else 255,))
            else:
                px = cur[x * bpp:(x + 1) * bpp]
                if ctype == 0:
                    row.append((px[0], px[0], px[0], 255))
                elif ctype == 4:
                    row.append((px[0], px[0], px[0], px[1]))
                elif ctype == 2:
                    row.append((px[0], px[1], px[2], 255))
                else:
                    row.append(tuple(px))
        rows.append(row)
    return ihdr, chunks, rows


def check_picture(path):
    with open(path, "rb") as f:
        data = f.read()
    # The IHDR is read straight from its fixed place so this holds even if the
    # full decode below is wrong about something.
    if data[:8] != SIGNATURE or data[12:16] != b"IHDR":
        raise Bad("no IHDR right after the signature")
    w, h, depth, ctype = struct.unpack(">IIBB", data[16:26])
    if (w, h) != (684, 344):
        raise Bad("size is %d x %d, expected 684 x 344" % (w, h))
    if depth != 8:
        raise Bad("bit depth is %d, expected 8" % depth)
    if ctype != 2:
        raise Bad("colour type is %d, expected 2 (RGB without alpha)" % ctype)
    _, chunks, _ = decode(data)
    # A colour key would make one RGB value transparent: alpha by another name.
    if any(kind == b"tRNS" for kind, _ in chunks):
        raise Bad("has a tRNS chunk; the picture must be fully opaque")


def check_icon(path, size):
    with open(path, "rb") as f:
        ihdr, _, rows = decode(f.read())
    if (ihdr["width"], ihdr["height"]) != (size, size):
        raise Bad("size is %d x %d, expected %d x %d"
                  % (ihdr["width"], ihdr["height"], size, size))
    colours = set()
    for y, row in enumerate(rows):
        for x, (r, g, b, a) in enumerate(row):
            if a == 0:
                continue
            # A 16-colour icon carries a one-bit mask, so half-transparent
            # pixels have nothing to become.
            if a != 255:
                raise Bad("pixel (%d, %d) is partly transparent (alpha %d)" % (x, y, a))
            colours.add((r, g, b))
    if not colours:
        raise Bad("every pixel is transparent")
    if len(colours) > 16:
        raise Bad("uses %d colours, at most 16 allowed" % len(colours))
    stray = sorted(colours - VGA)
    if stray:
        raise Bad("colours outside the VGA palette: %s"
                  % ", ".join("#%02X%02X%02X" % c for c in stray))


def check_svg(path):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        raise Bad("not well-formed XML: %s" % e)
    if root.tag != "{http://www.w3.org/2000/svg}svg":
        raise Bad("root element is %s, expected an SVG <svg>" % root.tag)
    if "viewBox" not in root.attrib:
        raise Bad("no viewBox, so it would not scale")


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    res = argv[1] if len(argv) > 1 else os.path.join(here, "..", "ui", "resources")
    checks = [("picture.png", check_picture)]
    for size in (16, 32, 48):
        checks.append(("icon-%d.png" % size, lambda p, s=size: check_icon(p, s)))
    checks.append(("icon.svg", check_svg))

    failed = 0
    for name, check in checks:
        path = os.path.join(res, name)
        try:
            check(path)
        except (Bad, OSError) as e:
            print("FAIL %s: %s" % (name, e))
            failed += 1
        else:
            print("ok   %s" % name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
