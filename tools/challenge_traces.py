#!/usr/bin/env python3
"""Checks the challenge levels in the simulator's traces.

    tools/challenge_traces.py SIM [SEEDS] [FRAMES]

The levels are the game's table, as twofold-levels (beside SIM) prints it.
For every level and seeds 1..SEEDS (default 3) it runs SIM (the twofold-sim
binary) on a 4x4 board of that level for FRAMES frames (default 5000) with a
random swipe script of the seed, reads the per-frame trace and checks after
every frame, from the level's row: the period and move count, the markings
on exactly the slot cells, frozen tiles only on occupied cells of a level
that freezes, the animation code, and, on each frame whose after-move effect
ran, that the score is unchanged and the effect against the frame before it
(by the level's name: portals swapped, fire halved exactly, wind keeping
every value and touching only wind and landing cells, same-value merge
keeping the sum). A level whose effect has no check here is said so, and
its schedule and markings are still checked. Prints what it saw; exits 1 on
the first broken rule.
"""
import collections
import json
import os
import random
import subprocess
import sys
import tempfile


def level_table(sim):
    program = os.path.join(os.path.dirname(os.path.abspath(sim)), "twofold-levels")
    out = subprocess.run([program], capture_output=True, text=True, check=True).stdout
    return [json.loads(line) for line in out.splitlines()]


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


def slots_of(row, p):
    if row["markings"] == "pair":
        return {slot(p["tp1"]), slot(p["tp2"])}
    if row["markings"] == "triple":
        return {slot(p[k]) for k in ("tp1", "tp2", "tp3")} - {-1}
    return set()


# The result of each after-move effect, by its level's name: (p, slots, was, now, stats, where).
def portals(p, slots, was, now, stats, where):
    a, b = slot(p["tp1"]), slot(p["tp2"])
    want = dict(was)
    want[a], want[b] = was[b], was[a]
    need(now == want, where, "portal exchange")


def fire(p, slots, was, now, stats, where):
    want = {i: (v / 2 if i in slots and v > 2 else v) for i, v in was.items()}
    need(now == want, where, "fire")
    stats["tiles halved"] += sum(1 for i in slots if was[i] > 2)


def wind(p, slots, was, now, stats, where):
    need(sorted(now.values()) == sorted(was.values()), where, "wind changed a value")
    land = {slot(p[k]) for k in ("wind1", "wind2", "wind3")} - {-1}
    for i in now:
        need(i in slots or i in land or now[i] == was[i], where, f"wind touched cell {i}")
    stats["tiles blown"] += len(land)


def same(p, slots, was, now, stats, where):
    need(sum(now.values()) == sum(was.values()), where, "same-value merge changed the sum")
    stats["merges"] += len({slot(p[k]) for k in ("wind1", "wind2", "wind3")} - {-1})


EFFECTS = {"portals": portals, "fire": fire, "wind": wind, "same": same}


def check(sim, row, seed, frames, work, stats):
    level = row["level"]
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
        need(row["period_min"] <= p["x2"] <= row["period_max"], where, f"period {p['x2']}")
        need(0 <= p["x3"] <= p["x2"], where, f"count {p['x3']} of {p['x2']}")
        slots = slots_of(row, p)
        if row["markings"] == "pair":
            need(len(slots) == 2 and -1 not in slots, where, "portal pair")
        elif row["markings"] == "triple":
            need(slot(p["tp1"]) >= 0, where, "first slot names no cell")
        for i, c in cells.items():
            need(c["tp"] == (row["marking"] if i in slots else 0), where, f"marking of cell {i}")
            if row["freezes"] and c["black"] == 2:
                need(c["x2"] == 1, where, f"empty cell {i} frozen")
            else:
                need(c["black"] == 0, where, f"cell {i} black {c['black']}")
        need(p["TP"] in (0, row["animation"]), where, f"animation code {p['TP']}")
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
                if row["markings"] == "triple":
                    need(len(slots) == p["n1"], where, "renewed cells differ from n1")
                if row["freezes"]:
                    frozen = [i for i, c in cells.items() if c["black"] == 2]
                    need(len(frozen) in (1, 2) or not any(now.values()), where, "freeze")
                    need(now == was, where, "a freeze moved a tile")
            ran = row["after_move"] and pp["tped"] == 1 and p["tped"] == 0
            if ran and not slides:
                stats[f"effects, level {level}"] += 1
                need(score == pscore, where, "an effect changed the score")
                if row["name"] in EFFECTS:
                    EFFECTS[row["name"]](p, slots, was, now, stats, where)
        prev = (p, cells, score)


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    sim = sys.argv[1]
    seeds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    frames = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
    stats = collections.Counter()
    rows = level_table(sim)
    if not rows:
        print("challenge_traces: the level table is empty", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory(prefix="twofold-challenge-") as work:
        try:
            for row in rows:
                for seed in range(1, seeds + 1):
                    check(sim, row, seed, frames, work, stats)
        except Broken as e:
            print(f"challenge_traces: {e}", file=sys.stderr)
            return 1
    for k in sorted(stats):
        print(f"{k}: {stats[k]}")
    for row in rows:
        if row["after_move"] and row["name"] not in EFFECTS:
            print(f"challenge_traces: level {row['level']} ({row['name']}): its schedule and markings checked, "
                  "its effect's result not (no check of it in EFFECTS)")
    for row in rows:
        if not stats[f"renewals, level {row['level']}"]:
            print(f"challenge_traces: level {row['level']} never renewed its markings", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
