"""The small pictures of the skin: button faces, marks, bars, badges, the spinner and the icon."""
import math

from PIL import Image, ImageDraw, ImageFilter

from skin_draw import (GOLD, GOLD_DARK, GOLD_LIGHT, centred_text, font, gradient_text,
                       no_pure_black, rounded_mask, vgradient)

# Body colours of a face per state: top and bottom of its gradient.
PALETTES = {
    "ember": {"normal": ((178, 74, 34), (104, 32, 18)), "hover": ((222, 112, 48), (140, 50, 22)),
              "pressed": ((120, 40, 20), (78, 24, 14))},
    "jade": {"normal": ((38, 128, 110), (18, 64, 60)), "hover": ((60, 170, 146), (26, 90, 80)),
             "pressed": ((22, 84, 74), (12, 44, 42))},
    "slate": {"normal": ((74, 66, 96), (40, 34, 56)), "hover": ((104, 92, 134), (56, 48, 78)),
              "pressed": ((46, 40, 62), (28, 24, 40))},
}
STATES = ("normal", "hover", "pressed")


def face(size, label, state, palette="ember", box=None, font_size=17, radius=7):
    """A button face of size; the button itself fills box (default: all of it)."""
    w, h = size
    box = box or (0, 0, w - 1, h - 1)
    bw, bh = box[2] - box[0] + 1, box[3] - box[1] + 1
    top, bottom = PALETTES[palette][state]
    body = vgradient(bw, bh, [(0.0, top), (0.55, bottom), (1.0, top if state == "hover" else bottom)])
    tile = body.convert("RGBA")
    tile.putalpha(rounded_mask(bw, bh, (0, 0, bw - 1, bh - 1), radius))
    d = ImageDraw.Draw(tile)
    d.rounded_rectangle((0, 0, bw - 1, bh - 1), radius, outline=(GOLD_LIGHT if state == "hover" else GOLD) + (255,), width=2)
    d.rounded_rectangle((3, 3, bw - 4, bh - 4), max(2, radius - 3), outline=(255, 255, 255, 40), width=1)
    if state != "pressed":
        d.line((radius, 3, bw - radius, 3), fill=(255, 240, 210, 110))
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    # A soft shadow under the button, then the button (pressed: one pixel lower).
    shadow = Image.new("RGBA", size, (0, 0, 0, 0))
    ImageDraw.Draw(shadow).rounded_rectangle((box[0] + 1, box[1] + 2, box[2] + 1, box[3] + 2), radius, fill=(0, 0, 0, 120))
    img = Image.alpha_composite(img, shadow.filter(ImageFilter.GaussianBlur(1.5)))
    dy = 1 if state == "pressed" else 0
    img.alpha_composite(tile, (box[0], box[1] + dy))
    if label:
        lbl = gradient_text((bw, bh), label, font(font_size), (255, 255, 255), GOLD_LIGHT if state != "pressed" else GOLD,
                            stroke=1, stroke_colour=(60, 20, 8, 220))
        img.alpha_composite(lbl, (box[0], box[1] + dy))
    return no_pure_black(img)


def glyph_button(size, draw_glyph, state, ring=True):
    """A small round or square button with a glyph: close, minimise, browse."""
    w, h = size
    s = 4  # drawn large, then reduced: smooth edges at 16 pixels
    big = Image.new("RGBA", (w * s, h * s), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    fill = {"normal": (40, 34, 56, 230), "hover": (150, 54, 30, 255), "pressed": (90, 30, 18, 255)}[state]
    edge = GOLD_LIGHT if state == "hover" else GOLD
    if ring:
        d.ellipse((2, 2, w * s - 3, h * s - 3), fill=fill, outline=edge + (255,), width=s)
    else:
        d.rounded_rectangle((2, 2, w * s - 3, h * s - 3), 2 * s, fill=fill, outline=edge + (255,), width=s)
    draw_glyph(d, w * s, h * s, s, (255, 255, 255, 255) if state != "normal" else GOLD_LIGHT + (255,))
    return no_pure_black(big.resize(size, Image.Resampling.LANCZOS))


def glyph_close(d, w, h, s, c):
    m = w * 0.3
    d.line((m, m, w - m, h - m), fill=c, width=int(1.6 * s))
    d.line((w - m, m, m, h - m), fill=c, width=int(1.6 * s))


def glyph_minimise(d, w, h, s, c):
    d.line((w * 0.28, h * 0.62, w * 0.72, h * 0.62), fill=c, width=int(1.8 * s))


def glyph_browse(d, w, h, s, c):
    for k in (0.3, 0.5, 0.7):
        r = 1.1 * s
        d.ellipse((w * k - r, h / 2 - r, w * k + r, h / 2 + r), fill=c)


def check_mark(ticked):
    s = 4
    big = Image.new("RGBA", (16 * s, 16 * s), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.rounded_rectangle((2, 2, 16 * s - 3, 16 * s - 3), 2 * s, fill=(16, 14, 26, 255), outline=GOLD + (255,), width=s)
    if ticked:
        d.line([(3.5 * s, 8.5 * s), (6.5 * s, 11.5 * s), (12.5 * s, 4.5 * s)], fill=GOLD_LIGHT + (255,), width=int(2.2 * s), joint="curve")
    return no_pure_black(big.resize((16, 16), Image.Resampling.LANCZOS))


def fill_bar(size, colours):
    w, h = size
    img = vgradient(w, h, [(0.0, colours[0]), (0.45, colours[1]), (1.0, colours[2])]).convert("RGBA")
    d = ImageDraw.Draw(img)
    d.line((0, 1, w, 1), fill=(255, 255, 255, 90))
    for x in range(0, w, 12):  # a faint grain along the bar
        d.line((x, 2, x + 5, h - 2), fill=(255, 255, 255, 18))
    return no_pure_black(img)


def bar_track():
    w, h = 386, 17
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, w - 1, h - 1), 4, fill=(10, 9, 18, 255), outline=GOLD_DARK + (255,), width=1)
    d.line((3, h - 3, w - 4, h - 3), fill=(70, 54, 40, 255))
    return no_pure_black(img)


def complete_banner():
    w, h = 393, 59
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    plate = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    ImageDraw.Draw(plate).rounded_rectangle((6, 6, w - 7, h - 7), 12, fill=(40, 26, 20, 235), outline=GOLD + (255,), width=2)
    img = Image.alpha_composite(img, plate)
    text = gradient_text((w, h), "安装完成", font(28), GOLD_LIGHT, GOLD_DARK, stroke=1)
    img.alpha_composite(text)
    d = ImageDraw.Draw(img)
    for x0, x1 in ((30, 120), (w - 120, w - 30)):
        d.line((x0, h // 2, x1, h // 2), fill=GOLD + (255,), width=1)
    d.polygon([(132, h // 2), (138, h // 2 - 5), (144, h // 2), (138, h // 2 + 5)], fill=GOLD_LIGHT + (255,))
    d.polygon([(w - 144, h // 2), (w - 138, h // 2 - 5), (w - 132, h // 2), (w - 138, h // 2 + 5)], fill=GOLD_LIGHT + (255,))
    return no_pure_black(img)


def ember_emblem(size):
    """The game's crest: a flame in a gold ring (logo and icon)."""
    s = 4
    n = size * s
    big = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.ellipse((n * 0.04, n * 0.04, n * 0.96, n * 0.96), fill=(30, 20, 34, 255), outline=GOLD + (255,), width=max(s, n // 24))
    d.ellipse((n * 0.12, n * 0.12, n * 0.88, n * 0.88), outline=GOLD_DARK + (255,), width=max(1, n // 60))
    cx = n / 2
    flame = [(cx, n * 0.18), (cx + n * 0.2, n * 0.5), (cx + n * 0.16, n * 0.72), (cx, n * 0.8),
             (cx - n * 0.16, n * 0.72), (cx - n * 0.2, n * 0.5)]
    d.polygon(flame, fill=(236, 112, 40, 255))
    inner = [(cx, n * 0.38), (cx + n * 0.1, n * 0.58), (cx, n * 0.74), (cx - n * 0.1, n * 0.58)]
    d.polygon(inner, fill=(255, 214, 120, 255))
    return big.resize((size, size), Image.Resampling.LANCZOS)


def logo():
    w, h = 185, 166
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    halo = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    ImageDraw.Draw(halo).ellipse((40, 0, 145, 105), fill=(255, 140, 60, 90))
    img = Image.alpha_composite(img, halo.filter(ImageFilter.GaussianBlur(10)))
    img.alpha_composite(ember_emblem(92), (46, 6))
    img.alpha_composite(gradient_text((w, 40), "LUMORA", font(34, latin=True), GOLD_LIGHT, GOLD_DARK, stroke=2), (0, 98))
    img.alpha_composite(gradient_text((w, 26), "余 烬 之 境", font(17), (255, 255, 255), (230, 214, 190), stroke=1), (0, 138))
    return no_pure_black(img)


def age_badge():
    w, h = 44, 58
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, w - 1, h - 1), 5, fill=(24, 92, 64, 255), outline=(255, 255, 255, 255), width=2)
    d.rectangle((3, 40, w - 4, h - 4), fill=(255, 255, 255, 255))
    centred_text(img, (0, 2, w, 40), "12+", font(19), (255, 255, 255, 255))
    centred_text(img, (0, 40, w, h - 3), "适龄提示", font(9), (24, 92, 64, 255))
    return no_pure_black(img)


def exclamation():
    s = 4
    big = Image.new("RGBA", (32 * s, 32 * s), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.ellipse((2 * s, 2 * s, 30 * s, 30 * s), outline=(255, 255, 255, 255), width=int(2.4 * s))
    d.rounded_rectangle((14.6 * s, 7.5 * s, 17.4 * s, 19.5 * s), s, fill=(255, 255, 255, 255))
    d.ellipse((14.4 * s, 21.5 * s, 17.6 * s, 24.7 * s), fill=(255, 255, 255, 255))
    return no_pure_black(big.resize((32, 32), Image.Resampling.LANCZOS))


def spinner_frames(backdrop, count=16, size=37):
    """Twelve dots on a ring, a bright head with a fading trail, turning one step per frame,
    each frame drawn opaque on `backdrop` (an RGB picture of the frame's size)."""
    matte = backdrop.getpixel((size // 2, size // 2))
    frames = []
    s = 4
    n = size * s
    for f in range(count):
        big = Image.new("RGBA", (n, n), matte + (0,))
        d = ImageDraw.Draw(big)
        head = f * 360.0 / count
        for k in range(12):
            ang = math.radians(head - k * 30)
            fade = 1.0 - k / 12.0
            r = (2.6 - 1.2 * (1 - fade)) * s
            x = n / 2 + math.cos(ang) * 13 * s
            y = n / 2 + math.sin(ang) * 13 * s
            col = tuple(int(a * fade + b * (1 - fade)) for a, b in zip(GOLD_LIGHT, GOLD_DARK))
            d.ellipse((x - r, y - r, x + r, y + r), fill=col + (int(255 * (0.25 + 0.75 * fade)),))
        small = big.resize((size, size), Image.Resampling.LANCZOS)
        flat = backdrop.copy()
        flat.paste(small, (0, 0), small)
        frames.append(no_pure_black(flat))
    return frames


def icon_images():
    return [ember_emblem(n) for n in (16, 24, 32, 48, 256)]
