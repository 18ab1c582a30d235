#!/usr/bin/python3
"""Makes the installer's skin artwork (res/skin, res/web/pop.png) from nothing but code.

  make_skin.py                 writes every picture into the source tree
  make_skin.py --check         regenerates in memory; fails unless every committed picture
                               decodes to the same sizes, frames and pixels
  make_skin.py --sheet OUT     writes a contact sheet of every picture to OUT
"""
import argparse
import io
import os
import sys
import tempfile

from PIL import Image, ImageChops, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import skin_scene as scene  # noqa: E402
import skin_widgets as wd  # noqa: E402
from skin_draw import font, no_pure_black  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def faces(prefix, ids, size, label, palette, **kw):
    """Three faces (normal, hover, pressed) under the ids given in that order."""
    return [(i, f"skin/{prefix}_{st}.png", (lambda st=st: wd.face(size, label, st, palette, **kw)))
            for i, st in zip(ids, wd.STATES)]


def glyphs(prefix, ids, size, glyph, ring=True):
    return [(i, f"skin/{prefix}_{st}.png", (lambda st=st: wd.glyph_button(size, glyph, st, ring)))
            for i, st in zip(ids, wd.STATES)]


# (resource id, file under res/, builder). Ids come in the order normal, hover, pressed.
PICTURES = (
    [(6038, "skin/background.png", scene.background),
     (6039, "skin/banner.png", scene.banner),
     (6079, "web/pop.png", scene.pop),
     (6078, "skin/logo.png", wd.logo),
     (1068, "skin/age_badge.png", wd.age_badge),
     (1069, "skin/bar_track.png", wd.bar_track),
     (1070, "skin/install_complete.png", wd.complete_banner),
     (1067, "skin/exclamation.png", wd.exclamation),
     (6071, "skin/download_fill.png", lambda: wd.fill_bar((380, 10), [(255, 226, 150), (234, 150, 52), (170, 84, 24)])),
     (6072, "skin/extract_fill.png", lambda: wd.fill_bar((384, 14), [(170, 250, 230), (60, 180, 160), (20, 100, 96)])),
     (6068, "skin/check_off.png", lambda: wd.check_mark(False)),
     (6069, "skin/check_on.png", lambda: wd.check_mark(True))]
    + faces("install", (6051, 6054, 6052), (170, 36), "安  装", "ember", font_size=19)
    + faces("continue", (6043, 6046, 6044), (170, 36), "继  续", "jade", font_size=19)
    + faces("play", (6063, 6066, 6064), (170, 36), "开始游戏", "ember", font_size=19)
    + faces("pause", (6059, 6062, 6060), (32, 16), "暂停", "slate", font_size=10, radius=4)
    + faces("box_quit", (1061, 1063, 1062), (120, 60), "退  出", "ember", box=(8, 10, 111, 49))
    + faces("box_cancel", (1064, 1066, 1065), (110, 60), "取  消", "slate", box=(4, 10, 105, 49))
    + faces("agree_close", (6055, 6058, 6056), (173, 75), "我已阅读", "ember", box=(14, 16, 158, 58))
    + glyphs("close", (6042, 6081, 6080), (16, 16), wd.glyph_close)
    + glyphs("minimize", (6067, 6082, 6083), (19, 14), wd.glyph_minimise, ring=False)
    + glyphs("browse", (6047, 6050, 6048), (16, 14), wd.glyph_browse, ring=False)
)


def png_bytes(img):
    out = io.BytesIO()
    img.save(out, format="PNG", optimize=False, compress_level=9)
    return out.getvalue()


# Where the main window shows the spinner (client pixels, the background's own coordinates).
SPINNER_AT = (520, 610)


def gif_bytes(background):
    # Every frame is opaque, drawn on the stretch of background it covers: the control draws
    # each frame over the last without erasing, so see-through pixels would keep the dots of
    # earlier frames, and a "restore to background" disposal paints the GIF's background colour.
    x, y = SPINNER_AT
    backdrop = background.convert("RGB").crop((x, y, x + 37, y + 37))
    frames = [f.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
              for f in wd.spinner_frames(backdrop)]
    out = io.BytesIO()
    frames[0].save(out, format="GIF", save_all=True, append_images=frames[1:], duration=100, loop=0,
                   disposal=1, optimize=False)
    return out.getvalue()


def ico_bytes():
    imgs = wd.icon_images()
    out = io.BytesIO()
    imgs[-1].save(out, format="ICO", sizes=[i.size for i in imgs], append_images=imgs[:-1])
    return out.getvalue()


# Pictures the main window paints on its own black (see-through) surface, with where it paints
# them. Soft edges would be blended with that black into a dark fringe that the colour key no
# longer hides, so they are laid on the stretch of background below them and made opaque.
ON_MAIN_WINDOW = {"skin/logo.png": (180, 500), "skin/install_complete.png": (410, 550)}


def on_background(img, background, at):
    x, y = at
    base = background.convert("RGBA").crop((x, y, x + img.width, y + img.height))
    base.alpha_composite(img.convert("RGBA"))
    return no_pure_black(base.convert("RGB"))


def build_picture(name, build, background):
    img = build()
    return on_background(img, background, ON_MAIN_WINDOW[name]) if name in ON_MAIN_WINDOW else img


def everything():
    """(file under res/, bytes) for every picture."""
    background = scene.background()
    files = [(name, png_bytes(background if name == "skin/background.png"
                              else build_picture(name, build, background)))
             for _, name, build in PICTURES]
    files.append(("skin/spinner.gif", gif_bytes(background)))
    files.append(("skin/app.ico", ico_bytes()))
    return files


def write(root, files):
    for name, data in files:
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def decoded(data):
    """Every frame (GIF) or size (ICO) of a picture file, as RGBA images."""
    img = Image.open(io.BytesIO(data))
    if img.format == "ICO":
        return [img.ico.getimage(size).convert("RGBA") for size in sorted(img.info["sizes"])]
    frames = []
    for i in range(getattr(img, "n_frames", 1)):
        img.seek(i)
        frames.append(img.convert("RGBA"))
    return frames


# Pillow, zlib and FreeType of another version encode the same picture into other bytes, and
# FreeType may smooth a glyph's edge a little differently: a picture still matches when at most
# this share of its pixels differs, by more than a few levels, in some channel.
LEVELS, SHARE = 8, 0.005


def differing_pixels(a, b):
    channels = ImageChops.difference(a, b).split()
    over = channels[0].point(lambda v: 255 if v > LEVELS else 0)
    for c in channels[1:]:
        over = ImageChops.lighter(over, c.point(lambda v: 255 if v > LEVELS else 0))
    return over.histogram()[255]


def mismatch(committed, made):
    """Why the committed file's pictures are not the generator's, or None."""
    old, new = decoded(committed), decoded(made)
    if len(old) != len(new):
        return f"{len(old)} frames, the generator makes {len(new)}"
    for i, (a, b) in enumerate(zip(old, new)):
        if a.size != b.size:
            return f"frame {i} is {a.size[0]}x{a.size[1]}, the generator makes {b.size[0]}x{b.size[1]}"
        n = differing_pixels(a, b)
        if n > SHARE * a.width * a.height:
            return f"frame {i}: {n} of {a.width * a.height} pixels differ"
    return None


def check(files):
    bad = 0
    for name, data in files:
        path = os.path.join(TOP, "res", name)
        why = mismatch(open(path, "rb").read(), data) if os.path.exists(path) else "missing"
        if why:
            print(f"make_skin: res/{name} is not what the generator makes: {why}", file=sys.stderr)
            bad += 1
    return not bad


def sheet(files, out):
    """Every picture on a checkerboard with its file name and size, in one PNG."""
    tiles = []
    for name, data in files:
        img = Image.open(io.BytesIO(data))
        if name.endswith(".gif"):
            img.seek(0)
        tiles.append((name, img.convert("RGBA")))
    pad, label_h = 16, 22
    x, y, row_h, placed = pad, pad, 0, []
    width = 1100
    for name, img in tiles:
        scale = min(1.0, 520 / img.width)
        shown = img.resize((int(img.width * scale), int(img.height * scale))) if scale < 1 else img
        if x + shown.width + pad > width:
            x, y, row_h = pad, y + row_h + label_h + pad, 0
        placed.append((name, img.size, shown, x, y))
        x += max(shown.width, 200) + pad
        row_h = max(row_h, shown.height)
    height = y + row_h + label_h + pad
    canvas = Image.new("RGBA", (width, height), (60, 60, 60, 255))
    d = ImageDraw.Draw(canvas)
    for i in range(0, width, 16):
        for j in range(0, height, 16):
            if (i // 16 + j // 16) % 2:
                d.rectangle((i, j, i + 15, j + 15), fill=(80, 80, 80, 255))
    for name, size, shown, px, py in placed:
        canvas.alpha_composite(shown, (px, py))
        d.text((px, py + shown.height + 3), f"{name} {size[0]}x{size[1]}", font=font(12), fill=(255, 255, 255, 255))
    canvas.save(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--sheet")
    args = ap.parse_args()
    files = everything()
    if args.check:
        return 0 if check(files) else 1
    if args.sheet:
        sheet(files, args.sheet)
        return 0
    write(os.path.join(TOP, "res"), files)
    return 0


if __name__ == "__main__":
    sys.exit(main())
