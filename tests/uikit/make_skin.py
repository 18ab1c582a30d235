#!/usr/bin/env python3
"""Test artwork for the widget kit: PNG and GIF files (the GIFs by ImageMagick) plus a resource
script that embeds them.

The pictures are simple on purpose: every pixel's colour follows a formula that the screenshot
checks reuse (import this module), so a test can tell which picture, and which piece of it, a
control shows. Usage: make_skin.py OUTDIR
"""
import os
import struct
import subprocess
import sys
import zlib

# --- colours the checks rely on ------------------------------------------------------------
FACE_NORMAL = (20, 80, 200)
FACE_HOVER = (20, 200, 220)
FACE_PRESSED = (200, 40, 40)
FACE_BORDER = 3            # transparent border of every button face: the background shows there
FILL1 = (0, 200, 90)       # download bar fill
FILL2 = (230, 140, 20)     # extraction bar fill
CHECK_OFF = (120, 120, 120)
CHECK_ON = (40, 220, 40)
MSGBOX_BACK = (70, 90, 150)
BG_W, BG_H = 1024, 768


def background(x, y):
    """Colour of the window artwork at (x, y): never black, different everywhere."""
    r = 40 + x * 200 // (BG_W - 1)
    g = 40 + y * 200 // (BG_H - 1)
    b = 90 + ((x // 32 + y // 32) % 2) * 60
    return (r, g, b)


def msgbox_back(x, y):
    return (MSGBOX_BACK[0] + x % 40, MSGBOX_BACK[1], MSGBOX_BACK[2] + y % 30)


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


def face(w, h, colour):
    def pixel(x, y):
        if x < FACE_BORDER or y < FACE_BORDER or x >= w - FACE_BORDER or y >= h - FACE_BORDER:
            return (0, 0, 0, 0)
        return colour + (255,)
    return pixel


# (normal, hover, pressed) ids and the face size of every image button of the kit's users.
BUTTONS = [
    ((6042, 6081, 6080), (25, 19)),    # close
    ((6067, 6082, 6083), (19, 14)),    # minimise
    ((6051, 6054, 6052), (170, 36)),   # install
    ((6043, 6046, 6044), (170, 36)),   # continue
    ((6063, 6066, 6064), (170, 36)),   # play
    ((6059, 6062, 6060), (32, 16)),    # pause
    ((6047, 6050, 6048), (16, 14)),    # browse
    ((1061, 1063, 1062), (120, 60)),   # message box: confirm
    ((1064, 1066, 1065), (110, 60)),   # message box: cancel
]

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
    png(6068, 16, 16, lambda x, y: CHECK_OFF + (255,))
    png(6069, 16, 16, lambda x, y: CHECK_ON + (255,))
    png(6079, 362, 194, lambda x, y: msgbox_back(x, y) + (255,))
    png(1067, 32, 32, lambda x, y: (255, 255, 255, 255) if (x - 16) ** 2 + (y - 16) ** 2 < 225 else (0, 0, 0, 0))
    for ids, (w, h) in BUTTONS:
        for rid, colour in zip(ids, (FACE_NORMAL, FACE_HOVER, FACE_PRESSED)):
            png(rid, w, h, face(w, h, colour))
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
