#!/usr/bin/env python3
"""Test artwork for the widget kit: PNG and GIF files (the GIFs by ImageMagick) plus a resource
script that embeds them.

The pictures are simple on purpose: every pixel's colour follows a formula that the tests repeat
(bar_label_test.cpp), so a test can tell which picture, and which piece of it, a control shows.
The product's own artwork is checked through the test host. Usage: make_skin.py OUTDIR
"""
import os
import struct
import subprocess
import sys
import zlib

# --- colours the checks rely on ------------------------------------------------------------
FILL1 = (0, 200, 90)       # download bar fill
FILL2 = (230, 140, 20)     # extraction bar fill
BG_W, BG_H = 1024, 768


def background(x, y):
    """Colour of the window artwork at (x, y): never black, different everywhere."""
    r = 40 + x * 200 // (BG_W - 1)
    g = 40 + y * 200 // (BG_H - 1)
    b = 90 + ((x // 32 + y // 32) % 2) * 60
    return (r, g, b)


# --- writers -----------------------------------------------------------------------------------
def write_png(path, w, h, pixel):
    """pixel(x, y) -> (r, g, b, a)."""
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 6)))
        f.write(chunk(b"IEND", b""))


def write_gif(path, w, h, delays):
    """An animated GIF made by ImageMagick: one flat frame per delay (in 1/100 s), each of its
    own colour, looping forever."""
    args = ["convert", "-size", "%dx%d" % (w, h)]
    for k, delay in enumerate(delays):
        args += ["-delay", str(delay), "xc:rgb(%d,%d,%d)" % ((k * 37) % 256, (k * 91) % 256, (k * 53 + 40) % 256)]
    subprocess.run(args + ["-loop", "0", path], check=True)


# GIFs: the spinner (16 frames of 100 ms) and test animations with chosen delays.
GIFS = {
    6082: (37, 37, [10] * 16),
    7001: (20, 20, [10, 50, 20]),
    7002: (20, 20, [10]),
}


def main(out):
    os.makedirs(out, exist_ok=True)
    pngs = {}

    def png(rid, w, h, pixel):
        name = "png%d.png" % rid
        write_png(os.path.join(out, name), w, h, pixel)
        pngs[rid] = name

    # The artwork: opaque, with a fully transparent 40-pixel square in its top-left corner.
    png(6038, BG_W, BG_H, lambda x, y: (0, 0, 0, 0) if x < 40 and y < 40 else background(x, y) + (255,))
    png(6039, 1145, 159, lambda x, y: (90, 60, 30, 255))
    png(6071, 380, 10, lambda x, y: FILL1 + (255,))
    png(6072, 384, 14, lambda x, y: FILL2 + (255,))
    gifs = {}
    for rid, (w, h, delays) in GIFS.items():
        name = "gif%d.gif" % rid
        write_gif(os.path.join(out, name), w, h, delays)
        gifs[rid] = name
    with open(os.path.join(out, "skin_test.rc"), "w") as f:
        f.write("// Test artwork, written by make_skin.py\n")
        for rid, name in sorted(pngs.items()):
            f.write('%d PNG "%s"\n' % (rid, os.path.join(out, name)))
        for rid, name in sorted(gifs.items()):
            f.write('%d GIF "%s"\n' % (rid, os.path.join(out, name)))


if __name__ == "__main__":
    main(sys.argv[1])
