#!/usr/bin/env python3
"""Checks the challenge levels in the simulator's traces.

    tools/challenge_traces.py SIM [SEEDS] [FRAMES]

For every level 1 to 5 and seeds 1..SEEDS (default 3) it runs SIM (the
twofold-sim binary) on a 4x4 board of that level for FRAMES frames (default
5000) with a random swipe script of the seed, reads the per-frame trace and
checks after every frame: the period and move count, the markings on exactly
the slot cells, frozen tiles only on occupied cells of level 1, and, on each
frame whose after-move effect ran, the effect against the frame before it
(portals swapped, fire halved exactly, wind keeping every value and touching
only wind and landing cells, same-value merge keeping the sum) with the score
unchanged. Prints what it saw; exits 1 on the first broken rule.
"""
import collections
import json
import os
import random
import subprocess
import sys
import tempfile

CODES = {1: 2, 2: 1, 3: 3, 4: 4, 5: 5}  # level -> its animation code


def slot(v):
    return int(v) if 0 <= v <= 15 and v == int(v) else -1


def tile(c):
    return c["nmb"] if c["x2"] == 1 else 0


class Broken(Exception):
    pass


def need(cond, where, what):
    if not cond:
        raise Broken(f"{where}: {what}")


def script(seed, frames):
    rnd = random.Random(seed)
    lines, f = [], 3
    while f < frames:
        dx, dy = rnd.choice([(200, 0), (-200, 0), (0, 200), (0, -200)])
        lines += [f"{f} press 320 700", f"{f + 1} release {320 + dx} {700 + dy}"]
        f += rnd.randint(3, 16)
    return "\n".join(lines) + "\n"


def check(sim, level, seed, frames, work, stats):
    d = os.path.join(work, f"level{level}-seed{seed}")
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "type.ini"), "w") as f:
        f.write(f"[type]\ntype=2\ntype1=0\ntype2=0\nplay={level}\n")
    with open(os.path.join(d, "in.txt"), "w") as f:
        f.write(script(seed, frames))
    run = subprocess.run([sim, "--seed", str(seed), "--settings", d, "--screen", "rm_game_4", "--frames",
                          str(frames), "--input", os.path.join(d, "in.txt"), "--trace"],
                         capture_output=True, text=True, check=True)
    prev = None
    for line in run.stdout.splitlines():
        fr = json.loads(line)
        if fr["screen"] != "rm_game_4":
            prev = None
            continue
        ents = fr["entities"]
        where = f"level {level} seed {seed} frame {fr['frame']}"
        p = next((e for e in ents if e["kind"] == "control_play"), None)
        need(p is not None, where, "no challenge controller")
        slides = any(e["kind"] == "image_square" for e in ents)
        cells = {int(e["kind"][6:]): e for e in ents if e["kind"].startswith("square") and e["kind"][6:].isdigit()}
        score = fr["globals"]["nmb"]
        need(fr["globals"]["play"] == level, where, "level changed")
        need((6 if level == 1 else 5) <= p["x2"] <= 8, where, f"period {p['x2']}")
        need(0 <= p["x3"] <= p["x2"], where, f"count {p['x3']} of {p['x2']}")
        if level == 2:
            slots = {slot(p["tp1"]), slot(p["tp2"])}
            need(len(slots) == 2 and -1 not in slots, where, "portal pair")
        elif level >= 3:
            slots = {slot(p[k]) for k in ("tp1", "tp2", "tp3")} - {-1}
            need(slot(p["tp1"]) >= 0, where, "first slot names no cell")
        else:
            slots = set()
        for i, c in cells.items():
            need(c["tp"] == (level - 1 if i in slots else 0), where, f"marking of cell {i}")
            if level == 1 and c["black"] == 2:
                need(c["x2"] == 1, where, f"empty cell {i} frozen")
            else:
                need(c["black"] == 0, where, f"cell {i} black {c['black']}")
        need(p["TP"] in (0, CODES[level]), where, f"animation code {p['TP']}")
        if prev is not None:
            pp, pc, pscore = prev
            now = {i: tile(c) for i, c in cells.items()}
            was = {i: tile(c) for i, c in pc.items()}
            renewed = p["x3"] < pp["x3"] and pp["x3"] >= pp["x2"]
            if score < pscore or (p["x3"] < pp["x3"] and not renewed):
                stats["fresh boards"] += 1  # the game-over panel opened a new board
                prev = (p, cells, score)
                continue
            if renewed:
                stats[f"renewals, level {level}"] += 1
                if level >= 3:
                    need(len(slots) == p["n1"], where, "renewed cells differ from n1")
                if level == 1:
                    frozen = [i for i, c in cells.items() if c["black"] == 2]
                    need(len(frozen) in (1, 2) or not any(now.values()), where, "freeze")
                    need(now == was, where, "a freeze moved a tile")
            ran = level != 1 and pp["tped"] == 1 and p["tped"] == 0
            if ran and not slides:
                stats[f"effects, level {level}"] += 1
                need(score == pscore, where, "an effect changed the score")
                if level == 2:
                    a, b = slot(p["tp1"]), slot(p["tp2"])
                    want = dict(was)
                    want[a], want[b] = was[b], was[a]
                    need(now == want, where, "portal exchange")
                elif level == 3:
                    want = {i: (v / 2 if i in slots and v > 2 else v) for i, v in was.items()}
                    need(now == want, where, "fire")
                    stats["tiles halved"] += sum(1 for i in slots if was[i] > 2)
                elif level == 4:
                    need(sorted(now.values()) == sorted(was.values()), where, "wind changed a value")
                    land = {slot(p[k]) for k in ("wind1", "wind2", "wind3")} - {-1}
                    for i in now:
                        need(i in slots or i in land or now[i] == was[i], where, f"wind touched cell {i}")
                    stats["tiles blown"] += len(land)
                elif level == 5:
                    need(sum(now.values()) == sum(was.values()), where, "same-value merge changed the sum")
                    stats["merges"] += len({slot(p[k]) for k in ("wind1", "wind2", "wind3")} - {-1})
        prev = (p, cells, score)


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    sim = sys.argv[1]
    seeds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    frames = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
    stats = collections.Counter()
    with tempfile.TemporaryDirectory(prefix="twofold-challenge-") as work:
        try:
            for level in range(1, 6):
                for seed in range(1, seeds + 1):
                    check(sim, level, seed, frames, work, stats)
        except Broken as e:
            print(f"challenge_traces: {e}", file=sys.stderr)
            return 1
    for k in sorted(stats):
        print(f"{k}: {stats[k]}")
    for level in range(1, 6):
        if not stats[f"renewals, level {level}"]:
            print(f"challenge_traces: level {level} never renewed its markings", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
