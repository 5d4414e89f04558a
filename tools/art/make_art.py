#!/usr/bin/python3
"""Writes every image of the game as SVG, and the sprite manifest.

Usage: /usr/bin/python3 tools/art/make_art.py [ASSET_DIR]   (default: assets/)
Needs python3-fonttools (Debian) and the DejaVu fonts; the output is committed,
so building the game never runs this.

Everything that decides the look lives here: the palette, the corner radius,
the shadow style, the tile ramp and every shape. The SVG uses only what
every rasteriser the game meets draws alike: paths, rects, circles, flat
fills, opacity and transforms. No gradients: the desktop's built-in
rasteriser sizes them differently from a browser, so one image would look
different on the two. Every word is turned into glyph outlines, because
<text>, filters, masks and clip paths are not available to it.
"""
import math
import os
import sys

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# ---------------------------------------------------------------- palette
BG = "#f2efe8"          # the calm canvas behind everything (the backend clears to it)
BOARD = "#dcd6c9"       # board backdrop
BOARD_EDGE = "#cfc8b9"
SLOT = "#cdc6b7"        # empty cell well
SLOT_TOP = "#bdb5a4"    # its inner top shade
TEAL = "#008080"        # score text, symbols and menu faces (0, 128, 128)
TEAL_DARK = "#006b6b"   # pressed menu face, taut ribbon
INK = "#22383a"         # dark words on light ground
INK_SOFT = "#5d6f70"
WHITE = "#ffffff"
PLATE_EDGE = "#e3ded3"  # lower rim of the white plates and board buttons
PRESSED_WHITE = "#e4ebe9"
SHADOW = "#1e3436"      # every shadow, drawn as stacked translucent shapes
GOLD = "#e7c35a"        # the rim of the highest tiles
PORTAL = "#7b5cd6"
FIRE = "#f07a2a"
FIRE_HOT = "#ffd166"
WIND = "#5fb4e6"
SAME = "#e0a526"
ICE = "#bfe6f5"
ICE_DEEP = "#7cc4e4"

R = 18                  # the one corner radius, canvas units at scale 1

# Tile faces, one per frame of spr_bg3 (2, 4, ... 32768, and all larger values),
# as OKLCH lightness, chroma and hue. Lightness falls with every step, so the
# ramp climbs even without colour vision, and the hues were searched so that
# every two faces stay apart for normal vision and for simulated protanopia,
# deuteranopia and tritanopia alike (not only neighbours: a board shows any
# two values side by side): CIEDE2000 of 5 or more for every pair of the
# sixteen, and for the faces up to 8192 also OKLab 0.07. The three darkest
# were searched last, with the others fixed, as the ones that had come
# closest (16384 beside 32768 for deuteranopia, 4096 beside 16384 for
# protanopia). Every face is dark enough for white labels at 4.5:1.
# tools/art/report.py measures all of it.
TILE_LCH = [
    (0.581, 0.140, 30),   # 2      coral
    (0.573, 0.090, 350),  # 4      rose
    (0.565, 0.200, 259),  # 8      blue
    (0.555, 0.123, 296),  # 16     lavender
    (0.481, 0.165, 52),   # 32     copper
    (0.466, 0.200, 274),  # 64     indigo
    (0.460, 0.098, 307),  # 128    plum
    (0.392, 0.118, 185),  # 256    deep teal
    (0.367, 0.150, 61),   # 512    brown
    (0.357, 0.157, 300),  # 1024   violet
    (0.297, 0.112, 210),  # 2048   petrol
    (0.272, 0.094, 49),   # 4096   umber
    (0.261, 0.190, 299),  # 8192   night violet
    (0.221, 0.074, 182),  # 16384  deep sea
    (0.205, 0.086, 55),   # 32768  walnut
    (0.191, 0.062, 265),  # larger navy
]
GOLD_RIM_FROM = 10      # frames from 2048 on wear a gold rim


# ---------------------------------------------------------------- colour math
def _enc(c):
    c = min(1.0, max(0.0, c))
    return 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


def _dec(c):
    c /= 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def _oklab_to_linear(L, a, b):
    l_ = L + 0.3963377774 * a + 0.2158037573 * b
    m_ = L - 0.1055613458 * a - 0.0638541728 * b
    s_ = L - 0.0894841775 * a - 1.2914855480 * b
    l, m, s = l_ ** 3, m_ ** 3, s_ ** 3
    return (4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)


def oklch(L, C, h):
    """sRGB triple; chroma is reduced until the colour fits the gamut."""
    while True:
        a, b = C * math.cos(math.radians(h)), C * math.sin(math.radians(h))
        lin = _oklab_to_linear(L, a, b)
        if all(-1e-4 <= x <= 1 + 1e-4 for x in lin) or C <= 0:
            return tuple(round(255 * _enc(x)) for x in lin)
        C -= 0.002


def hexc(rgb):
    return "#%02x%02x%02x" % rgb


def luminance(rgb):
    r, g, b = (_dec(x) for x in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(c1, c2):
    a, b = sorted((luminance(c1), luminance(c2)), reverse=True)
    return (a + 0.05) / (b + 0.05)


def tile_colour(frame):
    """sRGB of a tile face (faces are flat)."""
    return oklch(*TILE_LCH[frame])


# ---------------------------------------------------------------- glyph outlines
_font = TTFont(FONT_FILE)
_glyphs = _font.getGlyphSet()
_cmap = _font.getBestCmap()
_upm = _font["head"].unitsPerEm


def text_width(text, size):
    return sum(_glyphs[_cmap[ord(ch)]].width for ch in text) * size / _upm


def text_path(text, size, x, baseline, anchor="middle", max_width=None):
    """Path data of `text` in DejaVu Sans Bold, `size` pixels per em.
    anchor: 'start', 'middle' or 'end' at x. Shrinks to max_width."""
    if max_width is not None and text_width(text, size) > max_width:
        size = size * max_width / text_width(text, size)
    width = text_width(text, size)
    pen_x = {"start": x, "middle": x - width / 2, "end": x - width}[anchor]
    k = size / _upm
    pen = SVGPathPen(_glyphs)
    for ch in text:
        name = _cmap[ord(ch)]
        _glyphs[name].draw(TransformPen(pen, (k, 0, 0, -k, pen_x, baseline)))
        pen_x += _glyphs[name].width * k
    return pen.getCommands()


def cap_height(size):
    return 1493 * size / _upm  # DejaVu Sans Bold capitals and digits


def text(t, size, x, y_mid, fill, anchor="middle", max_width=None, opacity=1.0):
    """Words whose capitals are centred vertically on y_mid."""
    d = text_path(t, size, x, y_mid + cap_height(size) / 2, anchor, max_width)
    return path(d, fill, opacity)


# ---------------------------------------------------------------- shape helpers
def f(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def _paint(fill, opacity):
    s = ' fill="%s"' % fill
    if opacity != 1:
        s += ' fill-opacity="%s"' % f(opacity)
    return s


def rrect(x, y, w, h, r=R, fill=WHITE, opacity=1.0, ry=None):
    ry = r if ry is None else ry
    r, ry = min(r, w / 2), min(ry, h / 2)
    return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" ry="%s"%s/>' % (
        f(x), f(y), f(w), f(h), f(r), f(ry), _paint(fill, opacity))


def ring(x, y, w, h, r, width, stroke, opacity=1.0):
    return ('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" ry="%s" fill="none" stroke="%s" '
            'stroke-width="%s" stroke-opacity="%s"/>') % (
        f(x + width / 2), f(y + width / 2), f(w - width), f(h - width), f(max(0, r - width / 2)),
        f(max(0, r - width / 2)), stroke, f(width), f(opacity))


def rrect_d(x, y, w, h, r, ccw=False):
    """A rounded rectangle as path data, clockwise on screen; ccw reverses it
    so that it cuts a hole under nonzero filling (the rasteriser's only rule)."""
    r = min(r, w / 2, h / 2)
    if not ccw:
        return ("M%s %s H%s A%s %s 0 0 1 %s %s V%s A%s %s 0 0 1 %s %s H%s A%s %s 0 0 1 %s %s V%s "
                "A%s %s 0 0 1 %s %s Z" % (
                    f(x + r), f(y), f(x + w - r), f(r), f(r), f(x + w), f(y + r), f(y + h - r), f(r), f(r),
                    f(x + w - r), f(y + h), f(x + r), f(r), f(r), f(x), f(y + h - r), f(y + r), f(r), f(r),
                    f(x + r), f(y)))
    return ("M%s %s H%s A%s %s 0 0 0 %s %s V%s A%s %s 0 0 0 %s %s H%s A%s %s 0 0 0 %s %s V%s "
            "A%s %s 0 0 0 %s %s Z" % (
                f(x + w - r), f(y), f(x + r), f(r), f(r), f(x), f(y + r), f(y + h - r), f(r), f(r),
                f(x + r), f(y + h), f(x + w - r), f(r), f(r), f(x + w), f(y + h - r), f(y + r), f(r), f(r),
                f(x + w - r), f(y)))


def circle(cx, cy, r, fill=WHITE, opacity=1.0):
    return '<circle cx="%s" cy="%s" r="%s"%s/>' % (f(cx), f(cy), f(r), _paint(fill, opacity))


def path(d, fill=WHITE, opacity=1.0, evenodd=False):
    rule = ' fill-rule="evenodd"' if evenodd else ""
    return '<path d="%s"%s%s/>' % (d, _paint(fill, opacity), rule)


def stroke_path(d, stroke, width, opacity=1.0, cap="round"):
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-opacity="%s" '
            'stroke-linecap="%s" stroke-linejoin="round"/>') % (d, stroke, f(width), f(opacity), cap)


def polygon(points, fill=WHITE, opacity=1.0):
    return '<polygon points="%s"%s/>' % (" ".join("%s,%s" % (f(a), f(b)) for a, b in points),
                                         _paint(fill, opacity))


def group(items, transform=None, opacity=1.0):
    attrs = ""
    if transform:
        attrs += ' transform="%s"' % transform
    if opacity != 1:
        attrs += ' opacity="%s"' % f(opacity)
    return "<g%s>%s</g>" % (attrs, "".join(items))


class Defs:
    """Shared definitions of one SVG file. The art has none (it uses no
    gradients), so every backend draws its flat fills alike."""

    def __init__(self):
        self.items = []


# The one shadow style: a soft edge made of stacked translucent rounded
# rectangles, from the full box inward. The game draws shadow images at
# opacity 0.5 and offset (10, 10) from their faces.
SHADOW_LAYERS = 7
SHADOW_SPREAD = 7       # width of the soft edge
SHADOW_STEP_OPACITY = 0.17


def soft_shadow(x, y, w, h, r=R, yscale=1.0, strength=1.0):
    """A soft shadow filling the box; yscale > 1 pre-stretches it for images
    that the game squashes vertically. strength scales its darkness at every
    depth: each layer's opacity is chosen so that where i layers overlap the
    shadow is `strength` times as dark as the full-strength one there."""
    out = []
    before = 0.0
    for i in range(SHADOW_LAYERS):
        inset = SHADOW_SPREAD * i / (SHADOW_LAYERS - 1)
        iy = inset * yscale
        after = strength * (1 - (1 - SHADOW_STEP_OPACITY) ** (i + 1))
        opacity = (after - before) / (1 - before)
        before = after
        out.append(rrect(x + inset, y + iy, w - 2 * inset, h - 2 * iy, r + SHADOW_SPREAD - inset,
                         SHADOW, opacity, ry=(r + SHADOW_SPREAD - inset) * yscale))
    return "".join(out)


SHADOW_OFFSET = 10      # where the game draws shadow images: (10, 10) from their faces
SHADOW_DRAW_OPACITY = 0.5


def baked_shadow(x, y, w, h, r=R):
    """The shadow inside an image that has no shadow image of its own: the
    same soft shape at the opacity the game draws shadow images with."""
    return soft_shadow(x, y, w, h, r, strength=SHADOW_DRAW_OPACITY)


def raised(defs, x, y, w, h, face, rim, pressed, pressed_fill):
    """A button face or plate: a flat rounded face with a lower rim. Pressed
    faces shrink a little and darken, so symbols drawn on top stay centred."""
    if pressed:
        k = 3
        return (rrect(x + k, y + k, w - 2 * k, h - 2 * k, R - 1, rim) +
                rrect(x + k, y + k, w - 2 * k, h - 2 * k - 3, R - 1, pressed_fill))
    return rrect(x, y, w, h, R, rim) + rrect(x, y, w, h - 4, R, face)


# ---------------------------------------------------------------- icons (white, centred on cx, cy)
def icon_home(cx, cy, s):
    """A house, s = overall size."""
    u = s / 10
    roof = [(cx, cy - 5 * u), (cx + 5 * u, cy - 0.6 * u), (cx + 3.6 * u, cy - 0.6 * u), (cx + 3.6 * u, cy + 4.4 * u),
            (cx + 1.1 * u, cy + 4.4 * u), (cx + 1.1 * u, cy + 1.3 * u), (cx - 1.1 * u, cy + 1.3 * u),
            (cx - 1.1 * u, cy + 4.4 * u), (cx - 3.6 * u, cy + 4.4 * u), (cx - 3.6 * u, cy - 0.6 * u),
            (cx - 5 * u, cy - 0.6 * u)]
    return polygon(roof)


def arc_arrow_d(cx, cy, rad, a0, a1, width):
    """Outline of a thick arc from angle a0 to a1 (degrees, screen y down)."""
    pts_out, pts_in = [], []
    n = 24
    for i in range(n + 1):
        a = math.radians(a0 + (a1 - a0) * i / n)
        pts_out.append((cx + (rad + width / 2) * math.cos(a), cy + (rad + width / 2) * math.sin(a)))
        pts_in.append((cx + (rad - width / 2) * math.cos(a), cy + (rad - width / 2) * math.sin(a)))
    pts = pts_out + pts_in[::-1]
    return "M" + " L".join("%s %s" % (f(a), f(b)) for a, b in pts) + " Z"


def arc_arrow(cx, cy, rad, a0, a1, width, head, fill=WHITE, opacity=1.0):
    """A thick arc from a0 to a1 (degrees, clockwise on screen) with an
    arrowhead at its a0 end pointing back along the arc."""
    a = math.radians(a0)
    px, py = cx + rad * math.cos(a), cy + rad * math.sin(a)
    dx, dy = math.sin(a), -math.cos(a)          # backwards along the arc
    nx, ny = math.cos(a), math.sin(a)           # outwards
    tip = (px + dx * head * 0.95, py + dy * head * 0.95)
    wings = [(px + nx * head * 0.8, py + ny * head * 0.8), (px - nx * head * 0.8, py - ny * head * 0.8)]
    return path(arc_arrow_d(cx, cy, rad, a0, a1, width), fill, opacity) + polygon([tip] + wings, fill, opacity)


def icon_undo(cx, cy, s, opacity=1.0):
    """An arrow that turns back to the left."""
    u = s / 10
    return arc_arrow(cx + 0.3 * u, cy + 0.6 * u, 3.1 * u, -165, 100, 1.8 * u, 2.4 * u, WHITE, opacity)


def icon_arrow_right(cx, cy, s):
    u = s / 10
    return polygon([(cx - 3 * u, cy - 4.5 * u), (cx + 4 * u, cy), (cx - 3 * u, cy + 4.5 * u)])


def icon_back(cx, cy, s):
    u = s / 10
    return polygon([(cx - 5 * u, cy), (cx - 0.5 * u, cy - 4.5 * u), (cx - 0.5 * u, cy - 1.7 * u),
                    (cx + 5 * u, cy - 1.7 * u), (cx + 5 * u, cy + 1.7 * u), (cx - 0.5 * u, cy + 1.7 * u),
                    (cx - 0.5 * u, cy + 4.5 * u)])


def icon_note(cx, cy, s):
    """Two joined music notes."""
    u = s / 10
    heads = (ellipse_d(cx - 2.6 * u, cy + 3 * u, 1.9 * u, 1.4 * u, -20) +
             ellipse_d(cx + 3.0 * u, cy + 2 * u, 1.9 * u, 1.4 * u, -20))
    stems = (rect_d(cx - 1.1 * u, cy - 3.4 * u, 1.0 * u, 6.4 * u) + rect_d(cx + 4.5 * u, cy - 4.4 * u, 1.0 * u, 6.4 * u))
    beam = "M%s %s L%s %s L%s %s L%s %s Z" % (
        f(cx - 1.1 * u), f(cy - 3.4 * u), f(cx + 5.5 * u), f(cy - 4.4 * u),
        f(cx + 5.5 * u), f(cy - 2.4 * u), f(cx - 1.1 * u), f(cy - 1.4 * u))
    return path(heads + stems + beam)


def rect_d(x, y, w, h):
    return "M%s %s H%s V%s H%s Z" % (f(x), f(y), f(x + w), f(y + h), f(x))


def ellipse_d(cx, cy, rx, ry, rot=0):
    pts = []
    for i in range(32):
        a = 2 * math.pi * i / 32
        px, py = rx * math.cos(a), ry * math.sin(a)
        c, s = math.cos(math.radians(rot)), math.sin(math.radians(rot))
        pts.append((cx + px * c - py * s, cy + px * s + py * c))
    return "M" + " L".join("%s %s" % (f(a), f(b)) for a, b in pts) + " Z"


def circle_d(cx, cy, r, ccw=False):
    """A circle as a path; ccw reverses it so that it cuts a hole under nonzero filling."""
    sweep = 0 if ccw else 1
    return "M%s %s A%s %s 0 1 %d %s %s A%s %s 0 1 %d %s %s Z" % (
        f(cx - r), f(cy), f(r), f(r), sweep, f(cx + r), f(cy), f(r), f(r), sweep, f(cx - r), f(cy))


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + 180 * i / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def icon_coin(cx, cy, r):
    ring_d = circle_d(cx, cy, r) + circle_d(cx, cy, r * 0.78, ccw=True)
    st = star_points(cx, cy, r * 0.55, r * 0.24)
    return path(ring_d) + polygon(st)


def flake_d(cx, cy, r, arm_w):
    """Six-armed snowflake outline made of thin bars with side twigs."""
    out = ""
    for k in range(6):
        a = math.radians(90 + 60 * k)
        c, s = math.cos(a), math.sin(a)

        def bar(x0, y0, x1, y1, w):
            dx, dy = x1 - x0, y1 - y0
            ln = math.hypot(dx, dy) or 1
            nx, ny = -dy / ln * w / 2, dx / ln * w / 2
            return "M%s %s L%s %s L%s %s L%s %s Z" % (
                f(x0 + nx), f(y0 + ny), f(x1 + nx), f(y1 + ny), f(x1 - nx), f(y1 - ny), f(x0 - nx), f(y0 - ny))
        out += bar(cx, cy, cx + r * c, cy + r * s, arm_w)
        for t, tw in ((0.55, 0.32), (0.8, 0.2)):
            bx, by = cx + r * t * c, cy + r * t * s
            for side in (-1, 1):
                a2 = a + side * math.radians(45)
                out += bar(bx, by, bx + r * tw * math.cos(a2), by + r * tw * math.sin(a2), arm_w * 0.8)
    return out


def icon_flake(cx, cy, r):
    return path(flake_d(cx, cy, r, r * 0.16))


def flame_d(cx, base, w, h):
    """A flame standing on (cx, base)."""
    return ("M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z" % (
        f(cx), f(base),
        f(cx - w * 0.62), f(base), f(cx - w * 0.62), f(base - h * 0.45), f(cx - w * 0.25), f(base - h * 0.7),
        f(cx - w * 0.1), f(base - h * 0.5), f(cx + w * 0.05), f(base - h * 0.9), f(cx + w * 0.05), f(base - h),
        f(cx + w * 0.75), f(base - h * 0.55), f(cx + w * 0.62), f(base), f(cx), f(base)))


def icon_flame(cx, cy, s, fill=WHITE):
    return path(flame_d(cx, cy + s * 0.5, s * 0.8, s), fill)


def gust_d(x0, y, length, curl):
    """A wind stroke ending in a curl."""
    x1 = x0 + length
    return "M%s %s L%s %s A%s %s 0 1 0 %s %s" % (f(x0), f(y), f(x1), f(y), f(curl), f(curl), f(x1 - curl * 0.2),
                                                  f(y - curl * 1.6))


def icon_wind(cx, cy, s, colour=WHITE, width=None):
    u = s / 10
    w = width or 1.3 * u
    return (stroke_path(gust_d(cx - 4.5 * u, cy - 1.6 * u, 6.5 * u, 1.6 * u), colour, w) +
            stroke_path("M%s %s L%s %s" % (f(cx - 4.5 * u), f(cy + 1.2 * u), f(cx + 1.5 * u), f(cy + 1.2 * u)), colour, w) +
            stroke_path(gust_d(cx - 2.5 * u, cy + 3.8 * u, 4.0 * u, -1.3 * u).replace("A", "A"), colour, w))


def icon_portal(cx, cy, s, colour=WHITE):
    """Two nested turning arcs."""
    u = s / 10
    return (path(arc_arrow_d(cx, cy, 4.0 * u, 200, 470, 1.3 * u), colour) +
            path(arc_arrow_d(cx, cy, 2.1 * u, 20, 290, 1.2 * u), colour) + circle(cx, cy, 0.8 * u, colour))


def icon_same(cx, cy, s, colour=WHITE):
    """Two small equal tiles joined by an equals sign."""
    u = s / 10
    return (rrect(cx - 5 * u, cy - 2.2 * u, 3.6 * u, 4.4 * u, 1 * u, colour) +
            rrect(cx + 1.4 * u, cy - 2.2 * u, 3.6 * u, 4.4 * u, 1 * u, colour) +
            rrect(cx - 1 * u, cy - 1.2 * u, 2 * u, 0.8 * u, 0.3 * u, colour) +
            rrect(cx - 1 * u, cy + 0.4 * u, 2 * u, 0.8 * u, 0.3 * u, colour))


def icon_dice(cx, cy, s, colour=WHITE):
    u = s / 10
    pip = "".join(circle_d(cx + dx * u, cy + dy * u, 0.8 * u, ccw=True)
                  for dx, dy in ((-2.2, -2.2), (2.2, -2.2), (0, 0), (-2.2, 2.2), (2.2, 2.2)))
    x, y, w, r = cx - 4.5 * u, cy - 4.5 * u, 9 * u, 1.8 * u
    body = ("M%s %s H%s A%s %s 0 0 1 %s %s V%s A%s %s 0 0 1 %s %s H%s A%s %s 0 0 1 %s %s V%s A%s %s 0 0 1 %s %s Z" % (
        f(x + r), f(y), f(x + w - r), f(r), f(r), f(x + w), f(y + r), f(y + w - r), f(r), f(r), f(x + w - r), f(y + w),
        f(x + r), f(r), f(r), f(x), f(y + w - r), f(y + r), f(r), f(r), f(x + r), f(y)))
    return path(body + pip, colour)


# ---------------------------------------------------------------- sprites
SPRITES = []  # (name, frames, width, height, origin_x, origin_y, draw(defs, frame) -> svg body)


def sprite(name, frames, w, h, ox, oy):
    def register(fn):
        SPRITES.append((name, frames, w, h, ox, oy, fn))
        return fn
    return register


# --- board
# Cells lie at fixed centres and the tile faces are centred on them. The slot
# and backdrop positions are fixed too and sit down-right of the cells, by 12.5
# on the 4x4 board and by 10 on the 3x3 board where the slots are drawn at
# scale 1.3. No single origin matches both, so the slot's origin lies 10 units
# down-right of its centre: slots sit within 2.5 (4x4) and 3 (3x3) units of
# their tiles, and being 8 units smaller than a face they stay hidden under it.
TILE = 120
SLOT_SIZE = 112
SLOT_SHIFT = 10
BOARD_SIZE = 556
BOARD_SHIFT = 11.25     # between the 4x4 (12.5) and 3x3 (10) grid centres


@sprite("spr_bg1", 1, BOARD_SIZE + SHADOW_OFFSET, BOARD_SIZE + SHADOW_OFFSET, BOARD_SIZE / 2 + BOARD_SHIFT,
        BOARD_SIZE / 2 + BOARD_SHIFT)
def board(defs, frame):
    # The board casts the same shadow as the plates and buttons; it also
    # gives the board, which the fixed cells put left of the middle, some
    # weight on its right.
    return (baked_shadow(SHADOW_OFFSET, SHADOW_OFFSET, BOARD_SIZE, BOARD_SIZE) +
            rrect(0, 0, BOARD_SIZE, BOARD_SIZE, R, BOARD_EDGE) + rrect(3, 3, BOARD_SIZE - 6, BOARD_SIZE - 6, R - 2, BOARD))


@sprite("spr_bg2", 1, SLOT_SIZE, SLOT_SIZE, SLOT_SIZE / 2 + SLOT_SHIFT, SLOT_SIZE / 2 + SLOT_SHIFT)
def slot(defs, frame):
    return rrect(0, 0, SLOT_SIZE, SLOT_SIZE, R, SLOT_TOP) + rrect(0, 2, SLOT_SIZE, SLOT_SIZE - 2, R, SLOT)


# Every face carries one thin inner line, a fifth of the way to the slot's
# colour (gold from 2048 on). On the 2 face (frame 0) the line is made of
# transparency over the slot instead, so that it looks the same there, and a
# blocked cell, which is that face tinted black, shows it as a dark grey inlay
# on a black block. The line lies where every slot is plain underneath it on
# both boards (its top shade and edges end within 11 units of the face edge).
FACE_LINE_INSET = 8.5
FACE_LINE_WIDTH = 2.5
FACE_LINE_MIX = 0.25    # how much of the slot shows through the line


def face_line_d(hole=False):
    """The line's band; with hole=True drawn the other way round, so that it
    cuts the band out of a face path it follows."""
    a, w = FACE_LINE_INSET, FACE_LINE_WIDTH
    return (rrect_d(a, a, TILE - 2 * a, TILE - 2 * a, R - a, ccw=hole) +
            rrect_d(a + w, a + w, TILE - 2 * (a + w), TILE - 2 * (a + w), max(1, R - a - w), ccw=not hole))


@sprite("spr_bg3", 16, TILE, TILE, TILE / 2, TILE / 2)
def tile_face(defs, frame):
    fill = hexc(tile_colour(frame))
    if frame == 0:
        return (path(rrect_d(0, 0, TILE, TILE, R) + face_line_d(hole=True), fill) +
                path(face_line_d(), fill, 1 - FACE_LINE_MIX))
    out = rrect(0, 0, TILE, TILE, R, fill)
    if frame >= GOLD_RIM_FROM:
        return out + path(face_line_d(), GOLD, 0.9)
    return out + path(face_line_d(), SLOT, FACE_LINE_MIX)


# The slide image: a blank tile face (no value: one image serves every tile)
# in a quiet slate, with the faces' corner radius and inner line. The game
# draws it at scales from 0.5 to 0.75, growing toward the end of a slide, so it
# is drawn 1 / 0.75 times a face's size: on its last frame it is exactly the
# tile that then shows in the cell.
SLIDE = TILE / 0.75
SLIDE_FACE = "#5f7472"


@sprite("spr_image_square", 1, SLIDE, SLIDE, SLIDE / 2, SLIDE / 2)
def slide_image(defs, frame):
    k = SLIDE / TILE
    return group([rrect(0, 0, TILE, TILE, R, SLIDE_FACE), path(face_line_d(), SLOT, FACE_LINE_MIX)],
                 transform="scale(%s)" % f(k))


def overlay_frame(colour, badge_icon):
    """Marking overlay: a coloured rim and a corner badge, leaving the label clear."""
    return (ring(2, 2, TILE - 4, TILE - 4, R - 2, 6, colour, 1.0) +
            circle(TILE - 20, 20, 17, colour) + badge_icon(TILE - 20, 20))


@sprite("spr_bg25", 1, TILE, TILE, TILE / 2, TILE / 2)
def mark_portal(defs, frame):
    return overlay_frame(PORTAL, lambda x, y: icon_portal(x, y, 24))


@sprite("spr_bg26", 1, TILE, TILE, TILE / 2, TILE / 2)
def mark_fire(defs, frame):
    return overlay_frame(FIRE, lambda x, y: icon_flame(x, y + 1, 20))


@sprite("spr_game_wind1", 1, TILE, TILE, TILE / 2, TILE / 2)
def mark_wind(defs, frame):
    return overlay_frame(WIND, lambda x, y: icon_wind(x + 1, y - 1, 22, WHITE, 2.6))


@sprite("spr_game_same1", 1, TILE, TILE, TILE / 2, TILE / 2)
def mark_same(defs, frame):
    return overlay_frame(SAME, lambda x, y: icon_same(x, y, 24))


# The overlays and effect animations keep the middle of the tile, where the
# value label lies, clear: they sit at the rim, in the corners and outside the
# tile. A label's ink stays within 44 units of the centre across and 20 up and
# down (tools/art/report.py measures every label through every frame).
LABEL_HALF_W, LABEL_HALF_H = 44, 20


@sprite("spr_game_ice", 1, TILE, TILE, TILE / 2, TILE / 2)
def frost(defs, frame):
    # Drawn at opacity 0.6 over a frozen tile for as long as it is frozen:
    # hoarfrost along the rim, crystals in the corners, a clear middle.
    out = ring(0, 0, TILE, TILE, R, 12, ICE, 0.7)
    out += ring(0, 0, TILE, TILE, R, 6, WHITE, 0.95)
    for cx, cy in ((19, 19), (TILE - 19, 19), (19, TILE - 19), (TILE - 19, TILE - 19)):
        out += circle(cx, cy, 13, ICE, 0.8) + path(flake_d(cx, cy, 12, 2.8), WHITE)
    for k in range(4):  # small crystals along the edges, between the corners
        x = 44 + 32 * (k % 2)
        y = 5 if k < 2 else TILE - 5
        out += polygon(star_points(x, y, 5, 1.8, 4), WHITE)
        out += polygon(star_points(y, x, 5, 1.8, 4), WHITE)
    return out


# --- effect animations, frames played in order; t runs from 0 to 1. The
# image is 140 units, 10 more than the tile on every side.
EFFECT = 140
EDGE = (EFFECT - TILE) / 2   # where the tile's edge lies in the image


def _t(frame, frames):
    return frame / (frames - 1)


def _rim_points(n, inset, phase):
    """n points evenly around the tile's rim, `inset` units inside its edge."""
    side = TILE - 2 * inset
    pts = []
    for i in range(n):
        u = ((i / n + phase) % 1.0) * 4 * side
        e, d = int(u // side), u % side
        x0, y0 = EDGE + inset, EDGE + inset
        pts.append([(x0 + d, y0), (x0 + side, y0 + d), (x0 + side - d, y0 + side), (x0, y0 + side - d)][e])
    return pts


@sprite("spr_game_tp", 6, EFFECT, EFFECT, EFFECT / 2, EFFECT / 2)
def effect_portal(defs, frame):
    # Turning rings around the tile.
    t = _t(frame, 6)
    c = EFFECT / 2
    out = ring(EDGE - 4, EDGE - 4, TILE + 8, TILE + 8, R + 4, 8, PORTAL, 0.55)
    for k, r in enumerate((66, 60)):
        a0 = 90 * k + 160 * t * (1 if k % 2 == 0 else -1)
        for half in (0, 180):
            out += path(arc_arrow_d(c, c, r + 4 * t, a0 + half, a0 + half + 70, 5 - k),
                        WHITE if k == 0 else "#d9ccff", 0.9)
    return out


@sprite("spr_game_ice1", 7, EFFECT, EFFECT, EFFECT / 2, EFFECT / 2)
def effect_ice(defs, frame):
    # Frost closing in from the edges; crystals grow in the corners and
    # sparkle around the tile.
    t = _t(frame, 7)
    grow = min(1.0, 0.35 + t * 1.1)
    out = ring(EDGE, EDGE, TILE, TILE, R, 4 + 10 * t, ICE, 0.5 + 0.3 * t)
    for cx, cy in ((EDGE + 19, EDGE + 19), (EFFECT - EDGE - 19, EDGE + 19), (EDGE + 19, EFFECT - EDGE - 19),
                   (EFFECT - EDGE - 19, EFFECT - EDGE - 19)):
        out += path(flake_d(cx, cy, 14 * grow, 3.2), WHITE)
    for x, y in _rim_points(8, -4, t / 8):
        out += polygon(star_points(x, y, 7 * grow, 2.5 * grow, 4), ICE_DEEP)
    return out


@sprite("spr_game_fire", 5, EFFECT, EFFECT, EFFECT / 2, EFFECT / 2)
def effect_fire(defs, frame):
    # Flames licking up the tile's sides and along its foot, around the label.
    t = _t(frame, 5)
    foot = EFFECT - 2
    out = ""
    for k, x in enumerate((30, 52, 74, 96, 116)):   # along the bottom edge
        h = 26 + 8 * math.sin(math.pi * (2 * t + 0.4 * k))
        out += path(flame_d(x, foot, 20, h), FIRE, 0.95)
        out += path(flame_d(x, foot, 11, h * 0.6), FIRE_HOT, 0.95)
    for x, mirror in ((10, False), (EFFECT - 10, True)):  # up the two sides
        h = 84 + 16 * math.sin(math.pi * (2 * t + (0.5 if mirror else 0)))
        d = flame_d(0, 0, 22, h)
        tf = "translate(%s %s)%s" % (f(x), f(foot), " scale(-1 1)" if mirror else "")
        out += group([path(d, FIRE, 0.95), path(flame_d(0, 0, 12, h * 0.6), FIRE_HOT, 0.95)], transform=tf)
    for k in range(4):  # sparks rising over the top edge
        sx = 26 + 29 * k + 5 * math.sin(k + 5 * t)
        sy = 18 - 14 * ((t + 0.27 * k) % 1.0)
        out += circle(sx, sy, 3.5, FIRE_HOT, 0.9)
    return out


@sprite("spr_game_wind", 6, EFFECT, EFFECT, EFFECT / 2, EFFECT / 2)
def effect_wind(defs, frame):
    # Gusts sweeping along the top and the foot of the tile.
    t = _t(frame, 6)
    out = ""
    for k, (y, ln, curl) in enumerate(((26, 60, 8), (40, 44, 6), (104, 48, -6), (120, 66, -8))):
        x0 = 6 + 34 * t + 8 * (k % 2)
        out += stroke_path(gust_d(x0, y, ln, curl), WHITE, 7, 0.95)
        out += stroke_path(gust_d(x0, y, ln, curl), WIND, 3.5, 0.95)
    for k in range(3):
        x = 14 + ((t * 90 + 37 * k) % 112)
        out += circle(x, 10 if k % 2 else EFFECT - 10, 3.5, WIND, 0.9)
    return out


@sprite("spr_game_same", 7, EFFECT, EFFECT, EFFECT / 2, EFFECT / 2)
def effect_same(defs, frame):
    # A golden pulse at the rim and stars circling the tile.
    t = _t(frame, 7)
    c = EFFECT / 2
    pulse = 1 - abs(2 * t - 1)
    out = ring(EDGE - 6, EDGE - 6, TILE + 12, TILE + 12, R + 6, 6 + 6 * pulse, SAME, 0.5)
    out += ring(EDGE + 2 - 6 * t, EDGE + 2 - 6 * t, TILE - 4 + 12 * t, TILE - 4 + 12 * t, R, 5, SAME, 0.95)
    for k in range(5):
        a = math.radians(-90 + 72 * k + 60 * t)
        s_ = 8 * pulse + 4
        out += polygon(star_points(c + 64 * math.cos(a), c + 64 * math.sin(a), s_, s_ * 0.4, 4), WHITE)
    return out


# --- level banners: white, tinted teal by the game. Frame 0 stands in for the
# best-score line while there is no score; frame 1 moves above that line.
BANNER_W, BANNER_H, BANNER_OX, BANNER_OY = 560, 180, 280, 120
LEVELS = [
    ("spr_game_play", "Ice challenge", "Frozen tiles neither move nor merge", icon_flake),
    ("spr_game_play1", "Portal challenge", "Tiles on the two portals swap places", icon_portal),
    ("spr_game_play2", "Fire challenge", "Fire cells halve the tiles on them", icon_flame),
    ("spr_game_play3", "Wind challenge", "Wind cells blow tiles to empty cells", icon_wind),
    ("spr_game_play4", "Same-value challenge", "Same cells merge equal tiles anywhere", icon_same),
]


def banner(title, subtitle, icon):
    def draw(defs, frame):
        ox, oy = BANNER_OX, BANNER_OY
        if frame == 0:    # drawn at y 330: title on 312..352, subtitle below
            tw = text_width(title, 44)
            out = text(title, 44, ox + 22, oy + 5, WHITE, max_width=470)
            out += _banner_icon(icon, ox + 22 - min(tw, 470) / 2 - 30, oy + 5, 40)
            out += text(subtitle, 24, ox, oy + 47, WHITE, max_width=520)
            return out
        # drawn at y 350: the title alone, between the buttons and the best-score line
        tw = text_width(title, 34)
        return (text(title, 34, ox + 17, oy - 80, WHITE, max_width=470) +
                _banner_icon(icon, ox + 17 - min(tw, 470) / 2 - 24, oy - 80, 32))
    return draw


def _banner_icon(icon, cx, cy, s):
    if icon is icon_flake:
        return icon_flake(cx, cy, s * 0.5)
    if icon is icon_flame:
        return icon_flame(cx, cy, s * 0.9)
    if icon is icon_wind:
        return icon_wind(cx, cy, s, WHITE, s * 0.13)
    return icon(cx, cy, s)


for _name, _title, _sub, _icon in LEVELS:
    sprite(_name, 2, BANNER_W, BANNER_H, BANNER_OX, BANNER_OY)(banner(_title, _sub, _icon))


# --- score panel: ribbons hang from the top edge, plates and buttons hang on them
RIBBON_W, RIBBON_H, RIBBON_OY = 30, 220, 100
RIBBON_BAND = 22


def ribbon_d():
    x0 = (RIBBON_W - RIBBON_BAND) / 2
    x1 = x0 + RIBBON_BAND
    return "M%s 0 H%s V%s L%s %s L%s %s Z" % (f(x0), f(x1), f(RIBBON_H), f(RIBBON_W / 2), f(RIBBON_H - 10),
                                              f(x0), f(RIBBON_H))


@sprite("spr_bg23", 2, RIBBON_W, RIBBON_H, RIBBON_W / 2, RIBBON_OY)
def ribbon(defs, frame):
    colour = TEAL if frame == 0 else TEAL_DARK
    stripe = RIBBON_W / 2 - 3
    return path(ribbon_d(), colour) + rrect(stripe, 0, 6, RIBBON_H - 16, 3, WHITE, 0.22)


@sprite("spr_bg22", 1, RIBBON_W, RIBBON_H, RIBBON_W / 2, RIBBON_OY)
def ribbon_shadow(defs, frame):
    x0 = (RIBBON_W - RIBBON_BAND) / 2
    return (rrect(x0 - 4, 0, RIBBON_BAND + 8, RIBBON_H, 8, SHADOW, 0.25) +
            rrect(x0, 0, RIBBON_BAND, RIBBON_H - 4, 4, SHADOW, 0.45))


# Score plate: drawn squashed to half height, so it is drawn twice as tall with
# corners stretched to match.
SCORE_W, SCORE_H, SCORE_OX = 184, 200, 88


@sprite("spr_bg9", 1, SCORE_W, SCORE_H, SCORE_OX, SCORE_H / 2)
def score_plate(defs, frame):
    return (rrect(0, 0, SCORE_W, SCORE_H, R, PLATE_EDGE, ry=2 * R) +
            rrect(0, 0, SCORE_W, SCORE_H - 8, R, WHITE, ry=2 * R))


@sprite("spr_bg17", 1, SCORE_W, SCORE_H, SCORE_OX, SCORE_H / 2)
def score_backing(defs, frame):
    return soft_shadow(0, 0, SCORE_W, SCORE_H, R, yscale=2)


@sprite("spr_bg21", 1, 140, 28, 71, 40)
def score_mark(defs, frame):
    # drawn at (145, 120): the word sits on the plate above the score digits
    return text("SCORE", 20, 70, 14, WHITE)


COIN_W, COIN_H = 136, 52  # drawn at x 430: 362..498, clear of the home button (..350) and undo (520..)


@sprite("spr_bg10", 1, COIN_W, COIN_H, COIN_W / 2, COIN_H / 2)
def coin_plate(defs, frame):
    return rrect(0, 0, COIN_W, COIN_H, R, PLATE_EDGE) + rrect(0, 0, COIN_W, COIN_H - 4, R, WHITE)


@sprite("spr_bg18", 1, COIN_W, COIN_H, COIN_W / 2, COIN_H / 2)
def coin_backing(defs, frame):
    return soft_shadow(0, 0, COIN_W, COIN_H, R)


@sprite("spr_bg20", 1, 36, 36, 58, 18)
def coin_mark(defs, frame):
    # drawn at (430, 75): the coin sits 12 inside the plate, left of the count
    # that starts at x 420
    return icon_coin(18, 18, 16)


# Board buttons: white faces with teal symbols. The home button's images all
# have their origin 50 units right of centre, so it hangs under its ribbon at
# x 300 while the game places it at x 350.
BTN = 100
HOME_SHIFT = 50


def board_button_face(defs, frame):
    return raised(defs, 0, 0, BTN, BTN, WHITE, PLATE_EDGE, frame == 1, PRESSED_WHITE)


def board_button_shadow(defs, frame):
    return soft_shadow(0, 0, BTN, BTN)


sprite("spr_bg11", 2, BTN, BTN, BTN / 2 + HOME_SHIFT, BTN / 2)(board_button_face)
sprite("spr_bg12", 1, BTN, BTN, BTN / 2 + HOME_SHIFT, BTN / 2)(board_button_shadow)
sprite("spr_bg13", 2, BTN, BTN, BTN / 2, BTN / 2)(board_button_face)
sprite("spr_bg14", 1, BTN, BTN, BTN / 2, BTN / 2)(board_button_shadow)

SYM = 60


@sprite("spr_bg19", 1, SYM, SYM, SYM / 2 + HOME_SHIFT, SYM / 2)
def home_symbol(defs, frame):
    return icon_home(SYM / 2, SYM / 2 - 1, 50)


@sprite("spr_bg15", 1, SYM, SYM, SYM / 2, SYM / 2)
def undo_symbol(defs, frame):
    return icon_undo(SYM / 2, SYM / 2 - 1, 50)


@sprite("spr_bg24", 1, SYM, SYM, SYM / 2, SYM / 2)
def undo_off_symbol(defs, frame):
    # undo is off on challenge boards: the arrow faded and struck through
    bar = [(9, 13), (13, 9), (51, 47), (47, 51)]
    return icon_undo(SYM / 2, SYM / 2 - 1, 50, opacity=0.4) + polygon(bar)


# --- game over panel; its words are part of the image
OVER_W, OVER_H = 480, 300


@sprite("spr_game4_ui", 1, OVER_W, OVER_H, OVER_W / 2, OVER_H / 2)
def game_over(defs, frame):
    pw, ph = OVER_W - 40, OVER_H - 40
    # the plate centred on the panel's position, like every face; its shadow
    # falls (10, 10) beyond it
    x0, y0 = (OVER_W - pw) / 2, (OVER_H - ph) / 2
    out = baked_shadow(x0 + SHADOW_OFFSET, y0 + SHADOW_OFFSET, pw, ph)
    out += rrect(x0, y0, pw, ph, R, PLATE_EDGE) + rrect(x0, y0, pw, ph - 6, R, WHITE)
    cx = x0 + pw / 2
    out += rrect(cx - 60, y0 + 26, 120, 8, 4, TEAL)
    out += text("Game over", 54, cx, y0 + 84, INK)
    out += text("No moves left", 30, cx, y0 + 144, TEAL)
    out += text("A new board starts in a moment", 22, cx, y0 + 196, INK_SOFT, max_width=pw - 50)
    return out


# --- screens of their own
CANVAS_W, CANVAS_H = 640, 1136


def logo(cx, cy, size, defs):
    """The game's name with two folded tiles in front of it."""
    t = size / 90
    tw = text_width("Twofold", 90 * t)
    x0 = cx - (tw + 110 * t) / 2
    tiles = ""
    for k, (dx, dy, rot) in enumerate(((-8, -4, -8), (40, 8, 6))):
        tx, ty = x0 + (10 + dx) * t, cy + (-38 + dy) * t
        tiles += group([rrect(0, 0, 68 * t, 68 * t, R * t * 0.9, hexc(tile_colour(k))),
                        text("2" if k == 0 else "4", 42 * t, 34 * t, 34 * t, WHITE)],
                       transform="translate(%s %s) rotate(%s %s %s)" % (f(tx), f(ty), rot, f(34 * t), f(34 * t)))
    word = text("Two", 90 * t, x0 + 110 * t, cy, INK, anchor="start")
    word += text("fold", 90 * t, x0 + 110 * t + text_width("Two", 90 * t), cy, TEAL, anchor="start")
    return tiles + word


@sprite("spr_start", 1, CANVAS_W, CANVAS_H, CANVAS_W / 2, CANVAS_H / 2)
def start_screen(defs, frame):
    out = rrect(0, 0, CANVAS_W, CANVAS_H, 0, BG)
    out += logo(CANVAS_W / 2, 500, 96, defs)
    out += text("Slide. Merge. Climb.", 30, CANVAS_W / 2, 610, INK_SOFT)
    # a row of the first faces, climbing
    for k in range(6):
        x = CANVAS_W / 2 - 3 * 70 + 70 * k + 6
        out += rrect(x, 700, 58, 58, R * 0.6, hexc(tile_colour(k)))
        out += text(str(2 ** (k + 1)), 24 if k < 3 else 20, x + 29, 729, WHITE)
    return out


@sprite("spr_fade", 1, 700, 1320, 350, 660)
def fade_cover(defs, frame):
    # covers the whole canvas from (320, 600) and from (320, 640)
    return rrect(0, 0, 700, 1320, 0, BG)


# --- menu
MAIN_W, MAIN_H = 290, 96
SMALL = 90
CARD_W, CARD_H = 200, 150


def menu_face(w, h):
    def draw(defs, frame):
        return raised(defs, 0, 0, w, h, TEAL, "#005e5e", frame == 1, TEAL_DARK)
    return draw


def menu_shadow(w, h):
    def draw(defs, frame):
        return soft_shadow(0, 0, w, h)
    return draw


sprite("spr_game_ui1", 2, MAIN_W, MAIN_H, MAIN_W / 2, MAIN_H / 2)(menu_face(MAIN_W, MAIN_H))
sprite("spr_game_ui2", 1, MAIN_W, MAIN_H, MAIN_W / 2, MAIN_H / 2)(menu_shadow(MAIN_W, MAIN_H))
sprite("spr_game_ui4", 2, SMALL, SMALL, SMALL / 2, SMALL / 2)(menu_face(SMALL, SMALL))
sprite("spr_game_ui5", 1, SMALL, SMALL, SMALL / 2, SMALL / 2)(menu_shadow(SMALL, SMALL))
sprite("spr_game_ui7", 2, CARD_W, CARD_H, CARD_W / 2, CARD_H / 2)(menu_face(CARD_W, CARD_H))
sprite("spr_game_ui8", 1, CARD_W, CARD_H, CARD_W / 2, CARD_H / 2)(menu_shadow(CARD_W, CARD_H))


@sprite("spr_game_ui6", 1, 50, 50, 25, 25)
def arrow(defs, frame):
    return icon_arrow_right(27, 25, 42)


CAPTION_W, CAPTION_H = 270, 80
CAPTION_SIZE = 32       # one size for the three; "Custom game" is the widest
for _name, _words in (("spr_game_ui10", "Classic"), ("spr_game_ui11", "Custom game"), ("spr_game_ui12", "Challenges")):
    sprite(_name, 1, CAPTION_W, CAPTION_H, CAPTION_W / 2, CAPTION_H / 2)(
        (lambda words: lambda defs, frame: text(words, CAPTION_SIZE, CAPTION_W / 2, CAPTION_H / 2 - 2, WHITE))(_words))


@sprite("spr_game_ui13", 1, 170, 70, 85, 35)
def back_icon(defs, frame):
    return icon_back(40, 33, 44) + text("Back", 32, 116, 33, WHITE)


@sprite("spr_game_ui15", 1, 560, 180, 280, 90)
def title(defs, frame):
    return logo(280, 90, 80, defs)


CHALLENGES = [("Ice", None, icon_flake), ("Portals", None, icon_portal), ("Fire", None, icon_flame),
              ("Wind", None, icon_wind), ("Same-value", "merge", icon_same), ("Random", None, icon_dice)]


@sprite("spr_game_ui16", 6, CARD_W, CARD_H, CARD_W / 2, CARD_H / 2)
def challenge_label(defs, frame):
    words, second, icon = CHALLENGES[frame]
    cx = CARD_W / 2
    out = _banner_icon(icon, cx, 46, 46)
    if second:
        out += text(words, 27, cx, 96, WHITE, max_width=CARD_W - 24)
        out += text(second, 27, cx, 124, WHITE)
    else:
        out += text(words, 32, cx, 106, WHITE, max_width=CARD_W - 24)
    return out


@sprite("spr_game_ui17", 1, 60, 60, 30, 30)
def music_icon(defs, frame):
    return icon_note(30, 30, 46)


@sprite("spr_game_music", 1, 440, 60, 240, 30)
def music_marker(defs, frame):
    # drawn 300 right of the music button: a pointer back to it and a hint
    out = polygon([(8, 30), (30, 16), (30, 44)], TEAL)
    out += text("Tap to change the music", 28, 42, 30, INK_SOFT, anchor="start", max_width=390)
    return out


WORD_W, WORD_H, WORD_OX = 420, 50, 215
for _name, _words in (("spr_game_word1", "Board size"), ("spr_game_word3", "Blocked cells"),
                      ("spr_game_word5", "Extra tiles per move")):
    sprite(_name, 1, WORD_W, WORD_H, WORD_OX, WORD_H / 2)(
        (lambda words: lambda defs, frame: text(words, 30, WORD_OX - 5, WORD_H / 2, INK, max_width=WORD_W - 20))(_words))


# ---------------------------------------------------------------- output
def svg_document(name, frames, w, h, draw):
    defs = Defs()
    bodies = []
    for i in range(frames):
        body = draw(defs, i)
        bodies.append(group([body], transform="translate(%s 0)" % f(i * w)) if i else body)
    total_w = frames * w
    head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">'
            % (f(total_w), f(h), f(total_w), f(h)))
    defs_s = "<defs>%s</defs>" % "".join(defs.items) if defs.items else ""
    return head + defs_s + "\n" + "\n".join(bodies) + "\n</svg>\n"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets")
    out_dir = os.path.join(root, "sprites")
    os.makedirs(out_dir, exist_ok=True)
    lines = ["# name frames width height origin_x origin_y   (canvas units; origin from the frame's top-left)",
             "# Written by tools/art/make_art.py together with assets/sprites/*.svg."]
    for name, frames, w, h, ox, oy, draw in SPRITES:
        with open(os.path.join(out_dir, name + ".svg"), "w") as fh:
            fh.write(svg_document(name, frames, w, h, draw))
        lines.append("%s %d %s %s %s %s" % (name, frames, f(w), f(h), f(ox), f(oy)))
    with open(os.path.join(root, "sprites.manifest"), "w") as fh:
        fh.write("\n".join(lines) + "\n")
    print("wrote %d sprites to %s" % (len(SPRITES), out_dir))


if __name__ == "__main__":
    main()
