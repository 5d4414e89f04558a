#!/usr/bin/python3
"""Measures what the art promises, prints it, and exits 1 when a promise fails.

Usage: /usr/bin/python3 tools/art/report.py [ASSET_DIR]   (default: assets/)
Needs what make_art.py needs, python3-pil, python3-numpy and the SDL2 image
library's headers (the sprites are rasterised with the desktop's own SVG
loader, tools/art/svg2png.c, through tools/art/svg2png.sh).

1. Tile faces: each face's colour and the contrast of the white label on it
   (at least 4.5:1).
2. Every pair of the sixteen faces the game draws (2 to 32768 and the face of
   every larger value), not only neighbours (a board shows any two values side
   by side): their CIEDE2000 colour difference for normal vision and for
   protanopia, deuteranopia and tritanopia simulated with the full-severity
   matrices of Machado, Oliveira and Fernandes (2009). Every difference must
   be at least MIN_DELTA_E, about the smallest that people notice at a glance.
   The faces from 2 to 8192 also keep an OKLab distance of MIN_DISTANCE under
   the same four visions.
3. Every value label through every overlay and every frame of every effect
   animation, at the opacity the game draws it: the cell is rendered (face,
   label, overlay, animation) and every pixel of the label's ink is compared
   with the same pixel rendered without the label. At least LABEL_SHARE of the
   ink must stand at 3:1 or more from what lies behind it.
4. Where each value label's ink lands relative to its cell centre with the
   fonts of assets/fonts.manifest, placed as the game places text.
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_art as art  # noqa: E402

MIN_DELTA_E = 5.0       # CIEDE2000, every pair of faces under every vision
MIN_DISTANCE = 0.07     # OKLab, faces 2 to 8192; the faces that players mixed up lay at 0.002 to 0.05
LABEL_CONTRAST = 4.5    # white label on a bare face
THROUGH_CONTRAST = 3.0  # label through an overlay or an animation frame
LABEL_SHARE = 0.95      # of the label's ink at THROUGH_CONTRAST or more

# Machado et al. (2009) full-severity simulation matrices, linear RGB.
VISIONS = [
    ("normal", None),
    ("protan", [[0.152286, 1.052583, -0.204868], [0.114503, 0.786281, 0.099216], [-0.003882, -0.048116, 1.051998]]),
    ("deutan", [[0.367322, 0.860646, -0.227968], [0.280085, 0.672501, 0.047413], [-0.011820, 0.042940, 0.968881]]),
    ("tritan", [[1.255528, -0.076749, -0.178779], [-0.078411, 0.930809, 0.147602], [0.004733, 0.691367, 0.303900]]),
]
FACES = 16              # every face: 2 .. 32768 and the larger values
FACES_OKLAB = 13        # 2 .. 8192


def to_oklab(lin):
    r, g, b = lin
    l_ = 0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b
    m_ = 0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b
    s_ = 0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b
    l_, m_, s_ = (max(0.0, x) ** (1 / 3) for x in (l_, m_, s_))
    return (0.2104542553 * l_ + 0.7936177850 * m_ - 0.0040720468 * s_,
            1.9779984951 * l_ - 2.4285922050 * m_ + 0.4505937099 * s_,
            0.0259040371 * l_ + 0.7827717662 * m_ - 0.8086757660 * s_)


def to_cielab(lin):
    """CIELAB (D65 white) of linear sRGB."""
    r, g, b = lin
    xyz = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b,
           0.2126729 * r + 0.7151522 * g + 0.0721750 * b,
           0.0193339 * r + 0.1191920 * g + 0.9503041 * b)
    white = (0.95047, 1.0, 1.08883)
    d = 6 / 29

    def fn(t):
        return t ** (1 / 3) if t > d ** 3 else t / (3 * d * d) + 4 / 29

    fx, fy, fz = (fn(v / w) for v, w in zip(xyz, white))
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def delta_e2000(lab1, lab2):
    """CIEDE2000 colour difference (Sharma, Wu and Dalal's formulation)."""
    (L1, a1, b1), (L2, a2, b2) = lab1, lab2
    c_mean = (math.hypot(a1, b1) + math.hypot(a2, b2)) / 2
    g = 0.5 * (1 - math.sqrt(c_mean ** 7 / (c_mean ** 7 + 25 ** 7)))
    a1, a2 = (1 + g) * a1, (1 + g) * a2
    c1, c2 = math.hypot(a1, b1), math.hypot(a2, b2)
    h1 = math.degrees(math.atan2(b1, a1)) % 360 if c1 else 0
    h2 = math.degrees(math.atan2(b2, a2)) % 360 if c2 else 0
    dh = 0
    if c1 * c2:
        dh = h2 - h1
        dh -= 360 if dh > 180 else -360 if dh < -180 else 0
    d_big_h = 2 * math.sqrt(c1 * c2) * math.sin(math.radians(dh / 2))
    l_mean, c_mean = (L1 + L2) / 2, (c1 + c2) / 2
    if c1 * c2 == 0:
        h_mean = h1 + h2
    elif abs(h1 - h2) <= 180:
        h_mean = (h1 + h2) / 2
    else:
        h_mean = (h1 + h2 + (360 if h1 + h2 < 360 else -360)) / 2
    t = (1 - 0.17 * math.cos(math.radians(h_mean - 30)) + 0.24 * math.cos(math.radians(2 * h_mean)) +
         0.32 * math.cos(math.radians(3 * h_mean + 6)) - 0.20 * math.cos(math.radians(4 * h_mean - 63)))
    theta = 30 * math.exp(-((h_mean - 275) / 25) ** 2)
    r_c = 2 * math.sqrt(c_mean ** 7 / (c_mean ** 7 + 25 ** 7))
    s_l = 1 + 0.015 * (l_mean - 50) ** 2 / math.sqrt(20 + (l_mean - 50) ** 2)
    s_c = 1 + 0.045 * c_mean
    s_h = 1 + 0.015 * c_mean * t
    r_t = -math.sin(math.radians(2 * theta)) * r_c
    dl, dc, dhh = (L2 - L1) / s_l, (c2 - c1) / s_c, d_big_h / s_h
    return math.sqrt(dl * dl + dc * dc + dhh * dhh + r_t * dc * dhh)


# Pairs of Sharma, Wu and Dalal's test data for the formula, with their
# published differences: the report checks its own arithmetic on them.
DELTA_E_CHECKS = [
    ((50.0, 2.6772, -79.7751), (50.0, 0.0, -82.7485), 2.0425),
    ((50.0, 3.1571, -77.2803), (50.0, 0.0, -82.7485), 2.8615),
    ((50.0, 0.0, 0.0), (50.0, -1.0, 2.0), 2.3669),
    ((50.0, 2.5, 0.0), (73.0, 25.0, -18.0), 27.1492),
    ((60.2574, -34.0099, 36.2677), (60.4626, -34.1751, 39.4387), 1.2644),
]


def simulated(rgb, matrix=None):
    """Linear sRGB of a colour as a vision sees it."""
    lin = [art._dec(c) for c in rgb]
    if matrix:
        lin = [min(1, max(0, sum(matrix[i][j] * lin[j] for j in range(3)))) for i in range(3)]
    return lin


def seen(rgb, matrix=None):
    return to_oklab(simulated(rgb, matrix))


def value_name(frame):
    return "larger" if frame == 15 else str(2 ** (frame + 1))


def faces():
    ok = True
    print("Tile faces: colour and white label contrast (WCAG, at least %.1f:1)" % LABEL_CONTRAST)
    print("%-7s %-8s %8s" % ("value", "colour", "contrast"))
    for frame in range(16):
        c = art.contrast(art.tile_colour(frame), (255, 255, 255))
        bad = c < LABEL_CONTRAST
        ok &= not bad
        print("%-7s %-8s %8.2f%s" % (value_name(frame), art.hexc(art.tile_colour(frame)), c, "  TOO LOW" if bad else ""))
    return ok


def pair_table(title, faces, colour_of, distance, least, digits):
    """Every pair of the first `faces` faces under every vision; True when
    every distance is at least `least`."""
    print("\n%s (at least %s)" % (title, least))
    print("%-6s %-6s" % ("value", "value") + "".join(" %7s" % name for name, _ in VISIONS))
    ok = True
    seen_faces = [[colour_of(art.tile_colour(f), m) for _, m in VISIONS] for f in range(faces)]
    closest = (1e9, None)
    for i in range(faces):
        for j in range(i + 1, faces):
            d = [distance(seen_faces[i][v], seen_faces[j][v]) for v in range(len(VISIONS))]
            bad = min(d) < least
            ok &= not bad
            for v, x in enumerate(d):
                if x < closest[0]:
                    closest = (x, (value_name(i), value_name(j), VISIONS[v][0]))
            print("%-6s %-6s" % (value_name(i), value_name(j)) + "".join(" %7.*f" % (digits, x) for x in d) +
                  ("  TOO CLOSE" if bad else ""))
    print("closest: %s and %s under %s, %.*f" % (closest[1] + (digits, closest[0])))
    return ok


def pairs():
    ok = True
    for lab1, lab2, want in DELTA_E_CHECKS:
        if abs(delta_e2000(lab1, lab2) - want) > 1e-4 or abs(delta_e2000(lab2, lab1) - want) > 1e-4:
            print("CIEDE2000 of %s and %s is %.4f, published %.4f" % (lab1, lab2, delta_e2000(lab1, lab2), want))
            ok = False
    ok &= pair_table("Every pair of faces, 2 to 32768 and larger: CIEDE2000 by vision", FACES,
                    lambda rgb, m: to_cielab(simulated(rgb, m)), delta_e2000, MIN_DELTA_E, 1)
    ok &= pair_table("Every pair of faces from 2 to 8192: OKLab distance by vision", FACES_OKLAB, seen,
                     math.dist, MIN_DISTANCE, 3)
    return ok


# --- labels through the overlays and the animations

BANDS = [("2", "fnt_1", -16, -30), ("4", "fnt_1", -16, -30), ("8", "fnt_1", -16, -30), ("16", "fnt_1", -31, -30),
         ("32", "fnt_1", -38, -30), ("64", "fnt_1", -38, -30), ("128", "fnt_4", -42, -25),
         ("256", "fnt_5", -42, -22), ("512", "fnt_5", -37, -22), ("1024", "fnt_2", -38, -16),
         ("2048", "fnt_2", -41, -16), ("4096", "fnt_2", -41, -16), ("8192", "fnt_2", -38, -16),
         ("16384", "fnt_3", -42, -12), ("32768", "fnt_3", -42, -12), ("most", "fnt_2", -42, -15)]

# What the game draws over a cell's label: the cell's own overlays (at the
# cell's opacity for them) and the challenge controller's effect animations,
# frame = timer / divisor rounded, opacity falling with the timer.
OVERLAYS = [("frost", "spr_game_ice", 0.6), ("portal mark", "spr_bg25", 0.9), ("fire mark", "spr_bg26", 0.9),
            ("wind mark", "spr_game_wind1", 0.9), ("same mark", "spr_game_same1", 0.9)]
ANIMATIONS = [  # name, image, divisor, last timer, opacity(timer), the overlay of the cells it plays on
    ("portal", "spr_game_tp", 6, 30, lambda t: 0.5, "spr_bg25"),
    ("ice", "spr_game_ice1", 10, 60, lambda t: 0.9 - 0.01 * t, "spr_game_ice"),
    ("fire", "spr_game_fire", 7, 29, lambda t: 0.7 - 0.01 * t, "spr_bg26"),
    ("wind", "spr_game_wind", 7, 35, lambda t: 0.7 - 0.01 * t, None),
    ("same", "spr_game_same", 6, 35, lambda t: 0.7 - 0.01 * t, None),
]
CELL = 160              # the rendered square around a cell centre, canvas units


def read_manifests(assets):
    sprites, fonts = {}, {}
    for line in open(os.path.join(assets, "sprites.manifest")):
        w = line.split("#")[0].split()
        if len(w) == 6:
            sprites[w[0]] = (int(w[1]), float(w[2]), float(w[3]), float(w[4]), float(w[5]))
    for line in open(os.path.join(assets, "fonts.manifest")):
        w = line.split("#")[0].split(None, 2)
        if len(w) == 3:
            fonts[w[0]] = float(w[1])
    return sprites, fonts


class Renderer:
    """Draws sprites and labels around one cell the way the game does: the
    sprite's frame centred by its origin, at an opacity; text by the top of
    its line box."""

    def __init__(self, assets):
        self.assets = assets
        self.sprites, self.fonts = read_manifests(assets)
        self.work = tempfile.mkdtemp(prefix="twofold-report-")
        self.svg2png = os.path.join(HERE, "svg2png.sh")
        self.strips, self.labels = {}, {}

    def frame(self, name, index):
        if name not in self.strips:
            out = os.path.join(self.work, name + ".png")
            subprocess.check_call(["bash", self.svg2png, "1", os.path.join(self.assets, "sprites", name + ".svg"), out])
            self.strips[name] = np.asarray(Image.open(out).convert("RGBA"), dtype=np.float64) / 255
        frames, w, h, ox, oy = self.sprites[name]
        strip = self.strips[name]
        fw = strip.shape[1] / frames
        index = min(int(index), frames - 1)  # a frame beyond the last shows the last
        return strip[:, round(index * fw):round((index + 1) * fw)], ox, oy

    def label(self, text, font):
        key = (text, font)
        if key not in self.labels:
            pil = ImageFont.truetype(art.FONT_FILE, round(self.fonts[font]))
            layer = Image.new("L", (CELL, CELL), 0)
            ImageDraw.Draw(layer).text((0, 0), text, font=pil, fill=255, anchor="la")
            self.labels[key] = np.asarray(layer, dtype=np.float64) / 255
        return self.labels[key]

    @staticmethod
    def over(base, rgba, x, y, alpha):
        """Lays rgba (premultiplied by nothing) at (x, y) of base, at alpha."""
        h, w = rgba.shape[:2]
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(base.shape[1], x + w), min(base.shape[0], y + h)
        if x1 <= x0 or y1 <= y0:
            return
        src = rgba[y0 - y:y1 - y, x0 - x:x1 - x]
        a = src[..., 3:4] * alpha
        base[y0:y1, x0:x1] = base[y0:y1, x0:x1] * (1 - a) + src[..., :3] * a

    def sprite(self, base, name, index, alpha):
        im, ox, oy = self.frame(name, index)
        c = CELL // 2
        self.over(base, im, round(c - ox), round(c - oy), alpha)

    def cell(self, face, label, layers, with_label=True):
        """A cell centred in a CELL square over the board's slot colour."""
        base = np.empty((CELL, CELL, 3))
        base[:] = np.array([int(art.SLOT[i:i + 2], 16) for i in (1, 3, 5)]) / 255
        self.sprite(base, "spr_bg3", face, 1)
        text, font, dx, dy = label
        mask = self.label(text, font)
        c = CELL // 2
        ink = np.zeros((CELL, CELL))
        sub = mask[:CELL - (c + dy), :CELL - (c + dx)]
        ink[c + dy:c + dy + sub.shape[0], c + dx:c + dx + sub.shape[1]] = sub
        if with_label:
            base = base * (1 - ink[..., None]) + ink[..., None]
        for name, index, alpha in layers:
            self.sprite(base, name, index, alpha)
        return base, ink


def _luminance(rgb):
    lin = np.where(rgb <= 0.04045, rgb / 12.92, ((rgb + 0.055) / 1.055) ** 2.4)
    return lin @ np.array([0.2126, 0.7152, 0.0722])


def label_legibility(r, face, layers):
    """(share of the ink at THROUGH_CONTRAST or more, 5th percentile of its contrast)."""
    label = BANDS[face]
    shown, ink = r.cell(face, label, layers)
    bare, _ = r.cell(face, label, layers, with_label=False)
    core = ink >= 0.75
    a, b = _luminance(shown[core]), _luminance(bare[core])
    contrast = (np.maximum(a, b) + 0.05) / (np.minimum(a, b) + 0.05)
    return float(np.mean(contrast >= THROUGH_CONTRAST)), float(np.percentile(contrast, 5))


def through(assets):
    r = Renderer(assets)
    print("\nLabels through the overlays and every animation frame: share of the ink at %.0f:1 or more "
          "(at least %.0f%%), worst face" % (THROUGH_CONTRAST, LABEL_SHARE * 100))
    print("%-46s %8s %8s %-7s" % ("drawn over the label", "share", "p5", "face"))
    ok = True
    cases = [(name, [[(image, 0, alpha)]]) for name, image, alpha in OVERLAYS]
    for name, image, div, last, opacity, mark in ANIMATIONS:
        for with_mark in ((False, True) if mark else (False,)):
            frames = []
            for timer in range(1, last + 1):
                layers = [(mark, 0, 0.6 if mark == "spr_game_ice" else 0.9)] if with_mark else []
                frames.append(layers + [(image, math.floor(timer / div + 0.5), opacity(timer))])
            cases.append(("%s, every frame%s" % (name, " over its cell's overlay" if with_mark else ""), frames))
    for name, frames in cases:
        worst = (2.0, 0, 0)
        for layers in frames:
            for face in range(16):
                share, p5 = label_legibility(r, face, layers)
                if share < worst[0]:
                    worst = (share, p5, face)
        bad = worst[0] < LABEL_SHARE
        ok &= not bad
        print("%-46s %7.1f%% %8.2f %-7s%s" % (name, 100 * worst[0], worst[1], value_name(worst[2]),
                                             "  HIDDEN" if bad else ""))
    return ok


def ink_centre(text, size):
    """Centre of the text's ink from its top-left corner, as SDL_ttf places it."""
    font, cmap = art._font, art._cmap
    glyf, hmtx = font["glyf"], font["hmtx"]
    ascent = font["hhea"].ascent
    pen, x0, x1, y0, y1 = 0, 1e9, -1e9, 1e9, -1e9
    for ch in text:
        g = glyf[cmap[ord(ch)]]
        if g.numberOfContours:
            x0, x1 = min(x0, pen + g.xMin), max(x1, pen + g.xMax)
            y0, y1 = min(y0, g.yMin), max(y1, g.yMax)
        pen += hmtx[cmap[ord(ch)]][0]
    k = size / art._upm
    return (x0 + x1) / 2 * k, (ascent - (y0 + y1) / 2) * k, pen * k


def labels(assets):
    _, sizes = read_manifests(assets)
    print("\nValue labels: ink centre minus cell centre, canvas units (+ is right / down)")
    print("%-6s %-6s %5s %8s %8s %8s" % ("label", "font", "size", "dx", "dy", "width"))
    for text, font, dx, dy in BANDS:
        cx, cy, w = ink_centre(text, sizes[font])
        print("%-6s %-6s %5g %8.1f %8.1f %8.1f" % (text, font, sizes[font], dx + cx, dy + cy, w))


def main():
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "assets")
    ok = faces()
    ok &= pairs()
    ok &= through(assets)
    labels(assets)
    print("\nart report: %s" % ("every promise holds" if ok else "SOME PROMISES FAIL"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
