#!/usr/bin/python3
"""Measures what the art promises, prints it, and exits 1 when a promise fails.

Usage: /usr/bin/python3 tools/art/report.py [ASSET_DIR]   (default: assets/)
Needs what make_art.py needs, python3-pil, python3-numpy and the SDL2 image
library's headers (the sprites are rasterised with the desktop's own SVG
loader, tools/art/svg2png.c, through tools/art/svg2png.sh).

1. Tile faces: each face's colour and the contrast of the white label on it
   (at least 4.5:1).
2. Every pair of faces from 2 to 8192, not only neighbours (a board shows any
   two values side by side): their OKLab distance for normal vision and for
   protanopia, deuteranopia and tritanopia simulated with the full-severity
   matrices of Machado, Oliveira and Fernandes (2009). Every distance must be
   at least MIN_DISTANCE.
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

MIN_DISTANCE = 0.07     # OKLab; the faces that players mixed up lay at 0.002 to 0.05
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
FACES_CHECKED = 13      # 2 .. 8192


def to_oklab(lin):
    r, g, b = lin
    l_ = 0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b
    m_ = 0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b
    s_ = 0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b
    l_, m_, s_ = (max(0.0, x) ** (1 / 3) for x in (l_, m_, s_))
    return (0.2104542553 * l_ + 0.7936177850 * m_ - 0.0040720468 * s_,
            1.9779984951 * l_ - 2.4285922050 * m_ + 0.4505937099 * s_,
            0.0259040371 * l_ + 0.7827717662 * m_ - 0.8086757660 * s_)


def seen(rgb, matrix=None):
    lin = [art._dec(c) for c in rgb]
    if matrix:
        lin = [min(1, max(0, sum(matrix[i][j] * lin[j] for j in range(3)))) for i in range(3)]
    return to_oklab(lin)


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


def pairs():
    print("\nEvery pair of faces from 2 to 8192: OKLab distance by vision (at least %.3f)" % MIN_DISTANCE)
    print("%-6s %-6s" % ("value", "value") + "".join(" %7s" % name for name, _ in VISIONS))
    ok = True
    seen_faces = [[seen(art.tile_colour(f), m) for _, m in VISIONS] for f in range(FACES_CHECKED)]
    closest = (9, None)
    for i in range(FACES_CHECKED):
        for j in range(i + 1, FACES_CHECKED):
            d = [math.dist(seen_faces[i][v], seen_faces[j][v]) for v in range(len(VISIONS))]
            bad = min(d) < MIN_DISTANCE
            ok &= not bad
            for v, x in enumerate(d):
                if x < closest[0]:
                    closest = (x, (value_name(i), value_name(j), VISIONS[v][0]))
            print("%-6s %-6s" % (value_name(i), value_name(j)) + "".join(" %7.3f" % x for x in d) +
                  ("  TOO CLOSE" if bad else ""))
    print("closest: %s and %s under %s, %.3f" % (closest[1] + (closest[0],)))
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
