"""The large pictures of the skin: the window background, the banner and the pop-up panel."""
from PIL import Image, ImageChops, ImageDraw, ImageFilter

from skin_draw import (GOLD, GOLD_DARK, GOLD_LIGHT, NIGHT, centred_text, font, glow,
                       gradient_text, no_pure_black, radial, rng, rounded_mask, sprinkle,
                       vgradient)

W, H = 1024, 768
PANEL = (395, 248, 815, 704)     # where the portal page, folder field and buttons sit
BASE = (296, 646, 1012, 704)     # the console across its foot: extraction bar, status line
PORTAL = (411, 282, 793, 548)


def ridge(seed, width, base_y, rough, steps=7):
    """A mountain ridge line by midpoint displacement: a list of (x, y)."""
    r = rng(seed)
    pts = [base_y + r.uniform(-rough, rough), base_y + r.uniform(-rough, rough)]
    amp = rough
    for _ in range(steps):
        nxt = []
        for a, b in zip(pts, pts[1:]):
            nxt += [a, (a + b) / 2 + r.uniform(-amp, amp)]
        pts = nxt + [pts[-1]]
        amp *= 0.55
    n = len(pts) - 1
    return [(i * width / n, y) for i, y in enumerate(pts)]


def mountains(img, seed, base_y, rough, colour, mist_colour):
    d = ImageDraw.Draw(img)
    line = ridge(seed, img.width, base_y, rough)
    d.polygon(line + [(img.width, img.height), (0, img.height)], fill=colour)
    # Mist pooling below the ridge.
    mist = Image.new("L", img.size, 0)
    ImageDraw.Draw(mist).rectangle((0, base_y + rough * 0.6, img.width, base_y + rough * 2.2), fill=90)
    mist = mist.filter(ImageFilter.GaussianBlur(28))
    return Image.composite(Image.new("RGB", img.size, mist_colour), img, mist)


def castle(img):
    """A keep with towers on the left ridge, a few windows lit by fire."""
    d = ImageDraw.Draw(img)
    dark = (10, 11, 22)
    x0, base = 120, 420
    d.rectangle((x0, base - 90, x0 + 120, base + 40), fill=dark)
    for tx, th, tw in ((x0 - 18, 150, 34), (x0 + 50, 190, 30), (x0 + 110, 130, 30)):
        d.rectangle((tx, base - th, tx + tw, base + 40), fill=dark)
        d.polygon([(tx - 6, base - th), (tx + tw / 2, base - th - 44), (tx + tw + 6, base - th)], fill=dark)
    for wx, wy in ((x0 + 60, base - 150), (x0 - 6, base - 100), (x0 + 118, base - 95), (x0 + 30, base - 40)):
        d.rectangle((wx, wy, wx + 5, wy + 9), fill=(255, 176, 84))
    return glow(img, x0 + 60, base - 60, 120, (120, 60, 20), 0.5)


def background():
    sky = vgradient(W, H, [(0.0, (8, 12, 34)), (0.38, (34, 30, 66)), (0.62, (58, 36, 52)),
                           (1.0, (16, 12, 20))])
    sky = sprinkle(sky, 11, 260, (0, 0, W, 360), [(255, 255, 255), (200, 220, 255), (255, 236, 200)],
                   radius=(0.4, 1.2), blur=0.3).convert("RGB")
    sky = glow(sky, 770, 150, 260, (120, 100, 150), 0.8)
    d = ImageDraw.Draw(sky)
    d.ellipse((735, 115, 805, 185), fill=(250, 238, 212))
    sky = glow(sky, 770, 150, 90, (255, 230, 180), 0.9)
    sky = mountains(sky, 3, 330, 60, (38, 34, 64), (90, 80, 120))
    sky = castle(sky)
    sky = mountains(sky, 5, 430, 55, (24, 22, 44), (70, 52, 80))
    sky = mountains(sky, 9, 560, 45, (14, 12, 26), (60, 36, 44))
    # Embers of the fallen city rise from the valley.
    sky = sprinkle(sky, 21, 160, (0, 380, W, H), [(255, 150, 60), (255, 200, 90), (255, 110, 40)],
                   radius=(0.6, 2.2), blur=1.0).convert("RGB")
    sky = glow(sky, 512, 760, 420, (150, 60, 20), 0.55)

    img = sky.convert("RGBA")
    img = Image.alpha_composite(img, panel_layer())
    # Soft, partly transparent edges; the panel and console stay fully opaque.
    edge = Image.new("L", (W, H), 0)
    ImageDraw.Draw(edge).rounded_rectangle((56, 44, W - 56, H - 40), 150, fill=255)
    edge = edge.filter(ImageFilter.GaussianBlur(34))
    solid = rounded_mask(W, H, PANEL, 12)
    solid = ImageChops.lighter(solid, rounded_mask(W, H, BASE, 14))
    alpha = ImageChops.lighter(edge, solid)
    img.putalpha(alpha)
    return no_pure_black(img)


def panel_layer():
    """The opaque panel where the controls sit, and the console beneath it."""
    layer = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    # The console first: the panel stands on it and covers its middle.
    for box, radius in ((BASE, 14), (PANEL, 12)):
        fill = vgradient(box[2] - box[0], box[3] - box[1], [(0.0, (30, 26, 44)), (1.0, (16, 14, 26))])
        tile = fill.convert("RGBA")
        tile.putalpha(rounded_mask(tile.width, tile.height, (0, 0, tile.width - 1, tile.height - 1), radius))
        layer.alpha_composite(tile, (box[0], box[1]))
        d = ImageDraw.Draw(layer)
        d.rounded_rectangle(box, radius, outline=GOLD_DARK + (255,), width=2)
        inner = (box[0] + 4, box[1] + 4, box[2] - 4, box[3] - 4)
        d.rounded_rectangle(inner, max(2, radius - 4), outline=(92, 70, 46, 255), width=1)
    d = ImageDraw.Draw(layer)
    # Header band with the title; the close and minimise buttons sit at its right end.
    d.line((PANEL[0] + 8, 281, PANEL[2] - 8, 281), fill=(120, 90, 54, 255))
    title = gradient_text((220, 28), "LUMORA · 余烬之境", font(15), GOLD_LIGHT, GOLD)
    layer.alpha_composite(title, (PANEL[0] + 10, 252))
    # The portal page's frame; the browser covers the inside.
    d.rectangle((PORTAL[0] - 2, PORTAL[1] - 1, PORTAL[2] + 1, PORTAL[3] + 1), outline=(110, 84, 52, 255))
    d.rectangle(PORTAL, fill=(22, 20, 36, 255))
    centred_text(layer, PORTAL, "欢迎来到 Lumora", font(22), (80, 70, 100, 255))
    # The folder field's inset is the main window's to draw, only while the field shows.
    return layer


def banner():
    """1145x159: a wide title strip."""
    w, h = 1145, 159
    img = vgradient(w, h, [(0.0, (20, 18, 40)), (1.0, (46, 26, 36))])
    img = sprinkle(img, 31, 90, (0, 0, w, h), [(255, 170, 80), (255, 220, 140)], (0.6, 2.0), 0.8).convert("RGB")
    img = glow(img, w // 2, h // 2, 300, (140, 80, 40), 0.6).convert("RGBA")
    title = gradient_text((w, 90), "LUMORA  余烬之境", font(62), GOLD_LIGHT, GOLD_DARK, stroke=2)
    img.alpha_composite(title, (0, 18))
    sub = gradient_text((w, 40), "踏入余烬，重燃王国之光", font(22), (255, 255, 255), (220, 210, 200))
    img.alpha_composite(sub, (0, 108))
    d = ImageDraw.Draw(img)
    d.line((40, 6, w - 40, 6), fill=GOLD_DARK + (255,), width=2)
    d.line((40, h - 7, w - 40, h - 7), fill=GOLD_DARK + (255,), width=2)
    return no_pure_black(img)


def pop():
    """362x194, opaque: the message box's and the agreement dialog's picture."""
    w, h = 362, 194
    img = vgradient(w, h, [(0.0, (44, 34, 58)), (0.5, (28, 22, 40)), (1.0, (18, 14, 26))])
    img = glow(img, w // 2, 0, 220, (110, 70, 50), 0.5).convert("RGBA")
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, w - 1, h - 1), outline=GOLD_DARK + (255,), width=2)
    d.rectangle((4, 4, w - 5, h - 5), outline=(96, 72, 46, 255))
    d.line((14, 30, w - 40, 30), fill=(110, 84, 52, 255))
    title = gradient_text((80, 26), "提 示", font(15), GOLD_LIGHT, GOLD)
    img.alpha_composite(title, (10, 3))
    return no_pure_black(img).convert("RGB")
