#!/usr/bin/python3
"""Writes the game's icon: assets/icon.svg (the desktop's scalable icon, and
the one the game gives its window) and its PNGs at 16, 24, 32, 48, 64, 128,
256 and 512 pixels in packaging/icons/.

Usage: /usr/bin/python3 tools/art/make_icons.py [SVG_DIR PNG_DIR]   (default: assets/ packaging/icons/)
Needs what make_art.py needs (python3-fonttools, the DejaVu fonts) and the
SDL2 image library's headers (the PNGs are rasterised with the game's own SVG
loader, tools/art/svg2png.c). The output is committed.

The icon is the logo's pair of folded tiles, the 2 and the 4, drawn with the
same palette, corner radius and glyph outlines as the game's art,
on the board's backdrop.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_art as art  # noqa: E402

SIZE = 512
PNG_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)


def icon_svg():
    # The backdrop: the board's rim and face, inset so that the icon does not
    # look larger than its neighbours in a menu.
    out = art.rrect(24, 24, SIZE - 48, SIZE - 48, 96, art.BOARD_EDGE)
    out += art.rrect(34, 34, SIZE - 68, SIZE - 68, 88, art.BOARD)
    # The logo's two tiles, as in art.logo(), scaled up to fill the plate.
    t = 3.0
    side = 68 * t
    pair_w, pair_h = (40 + 68 + 8) * t, (68 + 12) * t
    x0, y0 = (SIZE - pair_w) / 2, (SIZE - pair_h) / 2
    for k, (dx, dy, rot) in enumerate(((0, 0, -8), (48, 12, 6))):
        tile = [art.rrect(0, 0, side, side, art.R * t * 0.9, art.hexc(art.tile_colour(k))),
                art.text("2" if k == 0 else "4", 42 * t, side / 2, side / 2, art.WHITE)]
        tx, ty = x0 + dx * t, y0 + dy * t
        out += art.group(tile, transform="translate(%s %s) rotate(%s %s %s)" % (
            art.f(tx), art.f(ty), rot, art.f(side / 2), art.f(side / 2)))
    head = '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (SIZE, SIZE, SIZE, SIZE)
    return head + "\n" + out + "\n</svg>\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    top = os.path.join(here, "..", "..")
    svg_dir, out_dir = sys.argv[1:3] if len(sys.argv) > 2 else (os.path.join(top, "assets"), os.path.join(top, "packaging", "icons"))
    os.makedirs(svg_dir, exist_ok=True)
    os.makedirs(out_dir, exist_ok=True)
    svg = os.path.join(svg_dir, "icon.svg")
    with open(svg, "w") as fh:
        fh.write(icon_svg())
    rasteriser = os.path.join(here, "svg2png.sh")
    # svg2png takes one scale for all its files: one call per size.
    for size in PNG_SIZES:
        subprocess.check_call(["bash", rasteriser, str(size / SIZE), svg, os.path.join(out_dir, "twofold-%d.png" % size)])
    print("wrote %s and %s" % (svg, ", ".join("twofold-%d.png" % s for s in PNG_SIZES)))


if __name__ == "__main__":
    main()
