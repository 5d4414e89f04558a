#!/usr/bin/python3
"""Measures what the art promises and prints it.

Usage: /usr/bin/python3 tools/art/report.py

1. Contrast of the white value labels on each of the sixteen tile faces, at
   the face's lightest point (the top of its gradient), and how far each face
   lies from the one before it: in lightness, and as a colour difference for
   normal vision and simulated deuteranopia and protanopia (OKLab distance).
2. Where each value label's ink lands relative to its cell centre with the
   fonts of assets/fonts.manifest, placed as the game places text: the top of
   the line box (the font's ascent above the baseline) at the band's offset.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_art as art  # noqa: E402

# Machado et al. (2009) full-severity simulation matrices, linear RGB.
DEUTAN = [[0.367322, 0.860646, -0.227968], [0.280085, 0.672501, 0.047413], [-0.011820, 0.042940, 0.968881]]
PROTAN = [[0.152286, 1.052583, -0.204868], [0.114503, 0.786281, 0.099216], [-0.003882, -0.048116, 1.051998]]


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


def faces():
    print("Tile faces: white label contrast (WCAG) and distance from the previous face")
    print("%-7s %-8s %8s %8s %7s %7s %7s" % ("value", "colour", "contrast", "dL", "dE", "deutan", "protan"))
    prev = None
    for frame in range(16):
        top, mid, bottom = art.tile_colours(frame)
        value = "larger" if frame == 15 else str(2 ** (frame + 1))
        c = art.contrast(top, (255, 255, 255))  # the lightest point of the face
        row = "%-7s %-8s %8.2f" % (value, art.hexc(mid), c)
        if prev:
            dl = seen(prev)[0] - seen(mid)[0]
            row += " %8.3f %7.3f %7.3f %7.3f" % (dl, math.dist(seen(prev), seen(mid)),
                                                math.dist(seen(prev, DEUTAN), seen(mid, DEUTAN)),
                                                math.dist(seen(prev, PROTAN), seen(mid, PROTAN)))
        print(row)
        prev = mid


BANDS = [("2", "fnt_1", -16, -30), ("4", "fnt_1", -16, -30), ("8", "fnt_1", -16, -30), ("16", "fnt_1", -31, -30),
         ("32", "fnt_1", -38, -30), ("64", "fnt_1", -38, -30), ("128", "fnt_4", -42, -25),
         ("256", "fnt_5", -42, -22), ("512", "fnt_5", -37, -22), ("1024", "fnt_2", -38, -16),
         ("2048", "fnt_2", -41, -16), ("4096", "fnt_2", -41, -16), ("8192", "fnt_2", -38, -16),
         ("16384", "fnt_3", -42, -12), ("32768", "fnt_3", -42, -12), ("most", "fnt_2", -42, -15)]


def font_sizes():
    sizes = {}
    for line in open(os.path.join(HERE, "..", "..", "assets", "fonts.manifest")):
        w = line.split("#")[0].split(None, 2)
        if len(w) == 3:
            sizes[w[0]] = float(w[1])
    return sizes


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


def labels():
    sizes = font_sizes()
    print("\nValue labels: ink centre minus cell centre, canvas units (+ is right / down)")
    print("%-6s %-6s %5s %8s %8s %8s" % ("label", "font", "size", "dx", "dy", "width"))
    for text, font, dx, dy in BANDS:
        cx, cy, w = ink_centre(text, sizes[font])
        print("%-6s %-6s %5g %8.1f %8.1f %8.1f" % (text, font, sizes[font], dx + cx, dy + cy, w))


if __name__ == "__main__":
    faces()
    labels()
