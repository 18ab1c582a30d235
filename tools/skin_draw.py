"""Drawing helpers of the skin generator: fonts, gradients, glows, masks and lettering."""
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
SERIF_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"

GOLD = (234, 195, 132)
GOLD_LIGHT = (255, 231, 176)
GOLD_DARK = (150, 104, 48)
WHITE = (255, 255, 255)
NIGHT = (14, 17, 34)


def font(size, latin=False):
    return ImageFont.truetype(SERIF_BOLD if latin else CJK_FONT, size)


def rng(seed):
    return random.Random(seed)


def vgradient(w, h, stops):
    """An RGB image whose rows run through the (position 0..1, colour) stops."""
    img = Image.new("RGB", (1, h))
    px = img.load()
    for y in range(h):
        t = y / max(1, h - 1)
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if p0 <= t <= p1:
                k = (t - p0) / max(1e-9, p1 - p0)
                row = tuple(int(round(a + (b - a) * k)) for a, b in zip(c0, c1))
                break
        else:
            row = stops[-1][1]
        px[0, y] = row
    return img.resize((w, h), Image.Resampling.NEAREST)


def hgradient(w, h, stops):
    return vgradient(h, w, stops).transpose(Image.Transpose.ROTATE_90).transpose(
        Image.Transpose.FLIP_TOP_BOTTOM)


def radial(w, h, cx, cy, radius, inner=255, outer=0):
    """An L mask that falls from inner at (cx, cy) to outer at radius."""
    g = Image.radial_gradient("L")  # 256x256: the distance from the centre, 128 at the sides
    scale = radius / 128.0  # the gradient reaches 255 at 128 pixels from its centre
    g = g.resize((int(256 * scale), int(256 * scale)), Image.Resampling.BICUBIC)
    full = Image.new("L", (w, h), 128)
    full.paste(g, (int(cx - g.width / 2), int(cy - g.height / 2)))
    # Smooth fall-off: (1 - d)^2 from the centre to the rim.
    return full.point(lambda v: int(outer + (inner - outer) * (1.0 - min(1.0, v / 128.0)) ** 2))


def glow(base, cx, cy, radius, colour, strength=1.0):
    """Adds a soft light of colour around (cx, cy) to an RGB or RGBA image."""
    mask = radial(base.width, base.height, cx, cy, radius, int(255 * strength), 0)
    light = Image.new("RGB", base.size, colour)
    rgb = base.convert("RGB")
    lit = ImageChops.screen(rgb, Image.composite(light, Image.new("RGB", base.size), mask))
    if base.mode == "RGBA":
        lit.putalpha(base.getchannel("A"))
    return lit


def rounded_mask(w, h, box, radius, blur=0):
    m = Image.new("L", (w, h), 0)
    ImageDraw.Draw(m).rounded_rectangle(box, radius, fill=255)
    return m.filter(ImageFilter.GaussianBlur(blur)) if blur else m


def text_size(draw, text, fnt):
    l, t, r, b = draw.textbbox((0, 0), text, font=fnt)
    return r - l, b - t, l, t


def centred_text(img, box, text, fnt, fill, stroke=0, stroke_fill=None, shadow=None, dy=0):
    """Writes text centred in box; an optional shadow (colour, offset) lies beneath it."""
    d = ImageDraw.Draw(img)
    tw, th, ox, oy = text_size(d, text, fnt)
    x = box[0] + (box[2] - box[0] - tw) // 2 - ox
    y = box[1] + (box[3] - box[1] - th) // 2 - oy + dy
    if shadow:
        colour, off = shadow
        d.text((x + off, y + off), text, font=fnt, fill=colour, stroke_width=stroke,
               stroke_fill=colour)
    d.text((x, y), text, font=fnt, fill=fill, stroke_width=stroke, stroke_fill=stroke_fill)


def gradient_text(size, text, fnt, top, bottom, stroke=0, stroke_colour=(60, 30, 10, 255)):
    """Text in a vertical colour gradient on a transparent RGBA canvas of size."""
    w, h = size
    mask = Image.new("L", size, 0)
    d = ImageDraw.Draw(mask)
    tw, th, ox, oy = text_size(d, text, fnt)
    pos = ((w - tw) // 2 - ox, (h - th) // 2 - oy)
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    if stroke:
        ImageDraw.Draw(out).text(pos, text, font=fnt, fill=stroke_colour, stroke_width=stroke,
                                 stroke_fill=stroke_colour)
    d.text(pos, text, font=fnt, fill=255)
    fill = vgradient(w, h, [(0.0, top), (1.0, bottom)]).convert("RGBA")
    fill.putalpha(mask)
    return Image.alpha_composite(out, fill)


def no_pure_black(img):
    """Lifts (0,0,0) to (1,1,1): pure black is the main window's transparent colour key."""
    rgb = img.convert("RGB")
    lifted = rgb.point(lambda v: max(v, 1))
    if img.mode == "RGBA":
        lifted.putalpha(img.getchannel("A"))
    return lifted


def sprinkle(img, seed, count, box, colours, radius=(0.5, 1.6), blur=0.6):
    """Small points of light (stars, embers) in box."""
    r = rng(seed)
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    for _ in range(count):
        x = r.uniform(box[0], box[2])
        y = r.uniform(box[1], box[3])
        s = r.uniform(*radius)
        c = r.choice(colours)
        a = r.randint(90, 255)
        d.ellipse((x - s, y - s, x + s, y + s), fill=c + (a,))
    if blur:
        layer = layer.filter(ImageFilter.GaussianBlur(blur))
    base = img.convert("RGBA")
    return Image.alpha_composite(base, layer)
