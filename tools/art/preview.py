#!/usr/bin/python3
"""Offline preview: draws the game's own draw lists with the committed art.

Usage: /usr/bin/python3 tools/art/preview.py BUILD_DIR OUT_DIR [SCALE ...]
       (BUILD_DIR holds twofold-sim; default scales 1 and 0.609, the second
        being a 390 x 692 view of the canvas as on a small phone)

It runs the real game headless (twofold-sim --draws) on every screen the
art has to fit, rasterises each SVG with SDL_image's own loader (svg2png.c,
built on the fly) and places every image and text exactly as the draw list
says: origin, scale, mirror, tint and opacity; text by the top of its line
box, as SDL_ttf does. Boards that no short script reaches (every tile value,
frozen and marked cells) are made by rewriting the cells of a real frame with
the label rule of the cells, so the labels come out where the game puts them.
The real window's screenshots come from tools/art/screens.sh.
"""
import json
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
sys.path.insert(0, HERE)
import make_art  # noqa: E402  (palette: the canvas colour)

CANVAS = (640, 1136)


def read_manifest():
    sprites = {}
    for line in open(os.path.join(ASSETS, "sprites.manifest")):
        w = line.split("#")[0].split()
        if len(w) == 6:
            sprites[w[0]] = (int(w[1]), float(w[2]), float(w[3]), float(w[4]), float(w[5]))
    fonts = {}
    for line in open(os.path.join(ASSETS, "fonts.manifest")):
        w = line.split("#")[0].split(None, 2)
        if len(w) == 3:
            fonts[w[0]] = float(w[1])
    return sprites, fonts


SPRITES, FONTS = read_manifest()
WORK = tempfile.mkdtemp(prefix="twofold-preview-")
SVG2PNG = os.path.join(WORK, "svg2png")


def build_rasteriser():
    cflags = subprocess.check_output(["sdl2-config", "--cflags", "--libs"], text=True).split()
    subprocess.check_call(["cc", "-O2", "-o", SVG2PNG, os.path.join(HERE, "svg2png.c")] + cflags + ["-lSDL2_image"])


_strips = {}


def strip(name, scale):
    """The sprite's frame strip rasterised at the scale it is shown at."""
    key = (name, round(scale, 4))
    if key not in _strips:
        out = os.path.join(WORK, "%s@%s.png" % (name, key[1]))
        subprocess.check_call([SVG2PNG, str(scale), os.path.join(ASSETS, "sprites", name + ".svg"), out])
        _strips[key] = Image.open(out).convert("RGBA")
    return _strips[key]


def tinted(im, colour, alpha):
    r, g, b, a = im.split()
    if tuple(colour) != (255, 255, 255):
        r = r.point(lambda v, c=colour[0]: v * c // 255)
        g = g.point(lambda v, c=colour[1]: v * c // 255)
        b = b.point(lambda v, c=colour[2]: v * c // 255)
    alpha = max(0.0, min(1.0, alpha))
    if alpha < 1:
        a = a.point(lambda v: int(v * alpha + 0.5))
    return Image.merge("RGBA", (r, g, b, a))


def draw_sprite(canvas, d, scale):
    info = SPRITES.get(d["sprite"])
    if not info or d["alpha"] <= 0:
        return
    frames, w, h, ox, oy = info
    sx, sy = abs(d["xscale"]), abs(d["yscale"])
    # Rasterise at the drawn size when the game scales uniformly, as sharp as
    # the real backend, else scale the strip.
    base = scale * sx if sx == sy else scale
    im = strip(d["sprite"], base)
    fw = im.width / frames
    f = d["frame"] % frames
    frame = im.crop((round(f * fw), 0, round((f + 1) * fw), im.height))
    tw, th = max(1, round(w * sx * scale)), max(1, round(h * sy * scale))
    if frame.size != (tw, th):
        frame = frame.resize((tw, th), Image.LANCZOS)
    if d["xscale"] < 0:
        frame = frame.transpose(Image.FLIP_LEFT_RIGHT)
        ox = w - ox
    if d["yscale"] < 0:
        frame = frame.transpose(Image.FLIP_TOP_BOTTOM)
        oy = h - oy
    frame = tinted(frame, d["colour"], d["alpha"])
    x = round((d["x"] - ox * sx) * scale)
    y = round((d["y"] - oy * sy) * scale)
    canvas.alpha_composite_safe(frame, x, y)


_fonts = {}


def draw_text(canvas, d, scale):
    if d["alpha"] <= 0 or d["font"] not in FONTS:
        return
    px = round(FONTS[d["font"]] * scale)
    if px not in _fonts:
        _fonts[px] = ImageFont.truetype(make_art.FONT_FILE, px)
    font = _fonts[px]
    left, top, right, bottom = font.getbbox(d["text"], anchor="la")
    layer = Image.new("RGBA", (right + 4, bottom + 4), (0, 0, 0, 0))
    from PIL import ImageDraw
    colour = tuple(d["colour"]) + (int(255 * max(0.0, min(1.0, d["alpha"]))),)
    ImageDraw.Draw(layer).text((0, 0), d["text"], font=font, fill=colour, anchor="la")
    canvas.alpha_composite_safe(layer, round(d["x"] * scale), round(d["y"] * scale))


class Canvas:
    def __init__(self, scale):
        bg = tuple(int(make_art.BG[i:i + 2], 16) for i in (1, 3, 5)) + (255,)
        self.im = Image.new("RGBA", (round(CANVAS[0] * scale), round(CANVAS[1] * scale)), bg)

    def alpha_composite_safe(self, layer, x, y):
        # Clip to the canvas like the window does.
        W, H = self.im.size
        l, t = max(0, x), max(0, y)
        r, b = min(W, x + layer.width), min(H, y + layer.height)
        if r <= l or b <= t:
            return
        self.im.alpha_composite(layer.crop((l - x, t - y, r - x, b - y)), (l, t))


def render(draws, scale, out):
    c = Canvas(scale)
    for d in draws:
        (draw_sprite if "sprite" in d else draw_text)(c, d, scale)
    c.im.convert("RGB").save(out)


def sim(build, screen, frames, script="", settings=None, seed=7):
    settings = settings or tempfile.mkdtemp(dir=WORK)
    args = [os.path.join(build, "twofold-sim"), "--seed", str(seed), "--settings", settings, "--frames", str(frames),
            "--draws"]
    if screen:
        args += ["--screen", screen]
    if script:
        path = os.path.join(WORK, "script-%d.txt" % abs(hash(script)))
        open(path, "w").write(script)
        args += ["--input", path]
    lines = subprocess.check_output(args, text=True).strip().splitlines()
    return json.loads(lines[-1])


# --- the label rule of the cells, for boards made up from a real frame
BANDS = [(10, "fnt_1", -16, -30), (20, "fnt_1", -31, -30), (100, "fnt_1", -38, -30), (200, "fnt_4", -42, -25),
         (500, "fnt_5", -42, -22), (1000, "fnt_5", -37, -22), (2000, "fnt_2", -38, -16), (8000, "fnt_2", -41, -16),
         (10000, "fnt_2", -38, -16), (100000, "fnt_3", -42, -12)]


def label(v):
    for top, font, dx, dy in BANDS:
        if v < top:
            return font, dx, dy, str(v)
    return "fnt_2", -42, -15, "most"


def face_frame(v):
    if v > 32768:
        return 15
    k = v.bit_length() - 1
    return k - 1 if v == 1 << k and k >= 1 else 0


def set_cells(draws, values, black=None, tp=None, frozen=()):
    """Rewrites the cells of a board frame: values[i] is cell i's value (0 empty).
    black: cells drawn blocked; tp: {cell: marking 1..4}; frozen: cells with frost."""
    cells = [i for i, d in enumerate(draws) if d.get("sprite") == "spr_bg3"]
    scale = abs(draws[cells[0]]["xscale"])
    out, n = [], 0
    marks = {1: "spr_bg25", 2: "spr_bg26", 3: "spr_game_wind1", 4: "spr_game_same1"}
    i = 0
    while i < len(draws):
        d = draws[i]
        if d.get("sprite") == "spr_bg3":
            x, y = d["x"], d["y"]
            v = values[n]
            if black and n in black:
                out.append(dict(d, frame=0, colour=[0, 0, 0], alpha=1))
            else:
                out.append(dict(d, frame=face_frame(v) if v else 0, alpha=1 if v else 0, colour=[255, 255, 255]))
                font, dx, dy, t = label(v or 2)
                out.append({"text": t, "font": font, "x": x + dx, "y": y + dy, "colour": [255, 255, 255],
                            "alpha": 1 if v else 0})
                if n in frozen:
                    out.append(dict(d, sprite="spr_game_ice", frame=0, alpha=0.6, xscale=1, yscale=1))
                if tp and n in tp:
                    out.append(dict(d, sprite=marks[tp[n]], frame=0, alpha=0.9, xscale=1, yscale=1))
            n += 1
            i += 1
            # drop the cell's own label and overlays that followed
            while i < len(draws) and ("text" in draws[i] and draws[i]["font"].startswith("fnt_") and
                                      abs(draws[i]["y"] - y) < 40 and abs(draws[i]["x"] - x) < 50 or
                                      draws[i].get("sprite") in marks.values() or
                                      draws[i].get("sprite") == "spr_game_ice"):
                i += 1
            continue
        out.append(d)
        i += 1
    del scale
    return out


TEAL, GREY, WHITE = [0, 128, 128], [128, 128, 128], [255, 255, 255]


def spr(name, x, y, frame=0, xs=1, ys=1, colour=WHITE, alpha=1):
    return {"sprite": name, "frame": frame, "x": x, "y": y, "xscale": xs, "yscale": ys, "rot": 0,
            "colour": colour, "alpha": alpha}


def txt(t, font, x, y, colour, alpha):
    return {"text": t, "font": font, "x": x, "y": y, "colour": colour, "alpha": alpha}


def with_panel(draws, board=4, score=0, gold=0, top=0, play=0, home=0, undo=0):
    """Adds the score panel and the two board buttons to a board frame whose
    game code does not draw them yet, following their fixed draw tables."""
    if any(d.get("sprite") == "spr_bg1" for d in draws):
        return draws
    panel = [spr("spr_bg1", 320, 740)]
    if board == 4:
        panel += [spr("spr_bg2", 117.5 + 135 * i, 537.5 + 135 * n) for n in range(4) for i in range(4)]
    else:
        panel += [spr("spr_bg2", 147.5 + 172.5 * i, 567.5 + 172.5 * n, xs=1.3, ys=1.3)
                  for n in range(3) for i in range(3)]
    x2 = min(5, len(str(score)) - 1)
    panel += [spr("spr_bg22", 435, -30, alpha=0.5), spr("spr_bg23", 430, -30),
              spr("spr_bg22", 150, 35, ys=0.5, alpha=0.5), spr("spr_bg23", 145, 20, ys=0.5),
              spr("spr_bg17", 150, 130, ys=0.5, alpha=0.5), spr("spr_bg9", 140, 120, ys=0.5),
              spr("spr_bg21", 145, 120, colour=TEAL, alpha=0.4),
              txt(str(score), "fnt_5", 133 - 15 * x2, 125, TEAL, 0.4),
              spr("spr_bg18", 440, 85, alpha=0.5), spr("spr_bg10", 430, 75),
              spr("spr_bg20", 430, 75, colour=TEAL, alpha=0.4), txt(str(gold), "fnt_2", 420, 61, TEAL, 0.4)]
    if board == 3 or score > 0 or play == 0:
        panel += [txt("High:", "fnt_1", 80, 330, GREY, 0.2), txt(str(top), "fnt_1", 270, 330, GREY, 0.2)]
    buttons = [spr("spr_bg22", 305, 30, alpha=0.5), spr("spr_bg23", 300, 30, frame=home),
               spr("spr_bg12", 360, 170, alpha=0.5), spr("spr_bg11", 350, 160, frame=home),
               spr("spr_bg19", 350, 160, colour=TEAL, alpha=0.4),
               spr("spr_bg22", 575, 30, alpha=0.5), spr("spr_bg23", 570, 30, frame=undo),
               spr("spr_bg14", 580, 170, alpha=0.5), spr("spr_bg13", 570, 160, frame=undo),
               spr("spr_bg24" if play else "spr_bg15", 570, 160, colour=TEAL, alpha=0.5)]
    top_layer = []
    if play and not any(d.get("sprite", "").startswith("spr_game_play") for d in draws):
        name = "spr_game_play" + ("" if play == 1 else str(play - 1))
        top_layer = [spr(name, 320, 330 if score == 0 else 350, frame=0 if score == 0 else 1, colour=TEAL,
                         alpha=0.4)]
    return panel + draws + buttons + top_layer


def tap(frame, x, y):
    return "%d press %s %s\n%d release %s %s\n" % (frame, x, y, frame + 1, x, y)


def write_settings(folder, **files):
    os.makedirs(folder, exist_ok=True)
    for name, text in files.items():
        open(os.path.join(folder, name.replace("_", ".")), "w").write(text)
    return folder


def scenes(build):
    """(file name, draw list) of every screen the art must fit."""
    out = []
    menu = sim(build, "rm_game", 60)
    out.append(("menu_main", menu["draws"]))
    out.append(("menu_size", sim(build, "rm_game", 100, tap(40, 320, 400))["draws"]))
    out.append(("menu_custom", sim(build, "rm_game", 110, tap(40, 320, 660) + tap(90, 530, 600) +
                                   tap(100, 530, 800))["draws"]))
    challenges = sim(build, "rm_game", 100, tap(40, 320, 920))["draws"]
    if not any(d.get("sprite") == "spr_game_ui16" for d in challenges):
        # the challenge buttons at rest, as their draw table places them
        for code in range(6):
            x, y = 170 + 300 * (code // 3), 300 + 240 * (code % 3)
            challenges += [spr("spr_game_ui8", x + 10, y + 10), spr("spr_game_ui7", x, y, frame=int(code == 4)),
                           spr("spr_game_ui16", x, y, frame=code)]
    out.append(("menu_challenges", challenges))
    out.append(("start", sim(build, None, 10)["draws"]))

    values = [2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 100000]
    board = sim(build, "rm_game_4", 5)
    out.append(("board4_all_values", with_panel(set_cells(board["draws"], values), score=612340, gold=37,
                                                top=612340)))
    play = [2, 0, 4, 8, 0, 16, 2, 0, 32, 64, 128, 4, 256, 512, 1024, 2048]
    out.append(("board4_play", with_panel(set_cells(board["draws"], play), score=20356, gold=1234, top=48120,
                                          home=1)))
    walls = write_settings(os.path.join(WORK, "walls"), type_ini="[type]\ntype=2\ntype1=4\ntype2=2\nplay=0\n")
    custom = sim(build, "rm_game_4", 5, settings=walls)
    over = sim(build, "rm_game_4", 5, settings=walls)
    out.append(("board4_custom_walls", with_panel(custom["draws"], score=8, gold=3, top=48120)))
    del over
    b3 = sim(build, "rm_game_3", 5)
    out.append(("board3_values", with_panel(set_cells(b3["draws"], [2, 4, 8, 16, 128, 0, 1024, 2048, 16384]),
                                            board=3, score=3300, gold=5, top=9000)))
    out.append(("board3_start", with_panel(b3["draws"], board=3)))
    for level in range(1, 6):
        s = write_settings(os.path.join(WORK, "level%d" % level), type_ini="[type]\ntype=2\nplay=%d\n" % level)
        draws = sim(build, "rm_game_4", 5, settings=s)["draws"]
        out.append(("board4_level%d" % level, with_panel(draws, play=level, top=5000)))
        out.append(("board4_level%d_scored" % level, with_panel(draws, play=level, score=36, top=5000)))
    full = [2, 4, 8, 16, 4, 8, 16, 32, 8, 16, 32, 64, 16, 32, 64, 128]
    out.append(("board4_game_over", with_panel(set_cells(board["draws"], full), score=1424, gold=2, top=48120) +
                [spr("spr_game4_ui", 320, 740)]))
    out.append(("board4_game_over_sliding", with_panel(set_cells(board["draws"], full), score=1424) +
                [spr("spr_game4_ui", 320, 600, alpha=0.35)]))
    ice = sim(build, "rm_game_4", 5, settings=os.path.join(WORK, "level1"))
    out.append(("board4_marks", with_panel(set_cells(ice["draws"], play, tp={1: 1, 6: 2, 9: 3, 14: 4},
                                                     frozen=(3, 10)), play=1, score=120, top=5000)))
    return out


def game_over(build, scale, out_dir):
    """A full board with no move left: the real panel after it has slid in."""
    # A 3x3 board ends quickest: a seed and swipes that fill it are found by trying.
    for seed in range(1, 20):
        moves = ""
        frame = 5
        for k in range(60):
            dx, dy = [(200, 0), (0, 200), (-200, 0), (0, -200)][k % 4]
            moves += "%d press 300 700\n%d release %d %d\n" % (frame, frame + 1, 300 + dx, 700 + dy)
            frame += 20
        res = sim(build, "rm_game_3", frame + 80, moves, seed=seed)
        if any(e["kind"] == "game4_ui" for e in res["entities"]):
            return res
    return None


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    build, out_dir = sys.argv[1], sys.argv[2]
    scales = [float(s) for s in sys.argv[3:]] or [1.0, 390 / 640]
    os.makedirs(out_dir, exist_ok=True)
    build_rasteriser()
    shots = scenes(build)
    over = game_over(build, 1, out_dir)
    if over:
        shots.append(("board3_game_over", over["draws"]))
    for scale in scales:
        for name, draws in shots:
            render(draws, scale, os.path.join(out_dir, "%s@%s.png" % (name, "%g" % scale)))
    print("wrote %d previews to %s" % (len(shots) * len(scales), out_dir))
    return 0


if __name__ == "__main__":
    sys.exit(main())
