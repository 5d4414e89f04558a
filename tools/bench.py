#!/usr/bin/env python3
"""The desktop benchmarks, run by tools/bench.sh: every figure of the game
beside the same figure of the bare SDL2 floor program (bench/floor.cpp),
measured in the same run, interleaved, several repetitions each.

    tools/bench.py BUILD_DIR [--reps N] [--startup-reps N] [--minute SECONDS] [--no-cold] [--keep DIR]
                   [--only startup,cpu,input,minute,web,sim,frames]

Both programs run under one Xvfb at the canvas's window size, with SDL's
dummy audio driver (which plays in real time), a fresh settings folder each
run, and their frame logs (TWOFOLD_FRAME_LOG). Figures:
  start-up    spawn to the end of the first present, warm page cache, and
              cold (page cache dropped) where /proc/sys/vm/drop_caches is writable
  CPU         share of one core over a window, at rest on the 4x4 board and
              while swiping it with xdotool (all threads, from schedstat)
  input       input at rest, sent through XTest with a time stamp: ten
              music taps on the menu and ten swipes on the 4x4 board a run;
              the wait from each press or release to the update that took it
              (the floor takes its input on its next tick), and to its frame
  minute      a scripted minute over every screen: first launch (no settings:
              every scoring swipe of the first game beats the best score),
              three taps on the music button, the size panel and the 3x3
              board, home, the custom panel and a custom board, the challenge
              panel and its back button, each challenge level, then the 4x4
              board and swipes; the distribution of frame intervals, its
              longest one, and the longest loop turn of each step (a panel or
              a screen from the tap that opens it to the next tap), the
              screen's first frame among them and also on its own
  RSS         peak resident memory of the minute (wait4)
  web         the web game's first-frame bytes (gzipped too) from the site
              tools/web.sh last built, and its main thread at rest beside
              an empty animation-frame loop (tests/web/rest-cost.js); input
              at rest, touches sent through the DevTools protocol, from the
              event's time stamp to its update and to the next animation
              frame, beside a page that only draws (tests/web/input-wait.js,
              on the test site); the rasters held and the page's memory after
              the scripted minute played by touch, beside a page drawing every
              sprite (tests/web/play-minute.js)
  simulator   frames per second with and without --trace
  frame cost  the Google Benchmark suite (twofold-bench)
"""
import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

W, H = 640, 1136
KEEP = None
PIN = []  # taskset's command line when --cores pins the X server and the programs


def log(msg):
    print(msg, flush=True)


class Xvfb:
    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            PIN + ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{W}x{H}x24", "-nolisten", "tcp"],
            pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.display = ":" + f.readline().strip()

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def xdo(display, *args):
    subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": display}, check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def tap(display, x, y):
    xdo(display, "mousemove", str(x), str(y), "mousedown", "1", "sleep", "0.05", "mouseup", "1")


SWIPES = [((320, 700), (520, 700)), ((320, 700), (320, 900)), ((320, 700), (120, 700)), ((320, 700), (320, 500))]


def swipe(display, i):
    (x0, y0), (x1, y1) = SWIPES[i % 4]
    xdo(display, "mousemove", str(x0), str(y0), "mousedown", "1", "sleep", "0.03",
        "mousemove", str(x1), str(y1), "sleep", "0.03", "mouseup", "1")


class XTest:
    """Pointer input sent straight to the X server (XTest), each button event
    time-stamped just before it is sent; XSync returns once the server has
    passed it on. xdotool is a process per call, too slow to time."""

    def __init__(self, display):
        import ctypes
        self.x11, self.xtst = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise SystemExit(f"bench: cannot open the display {display} for XTest")

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x11.XSync(self.dpy, 0)

    def button(self, down):
        t = time.monotonic_ns()
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1 if down else 0, 0)
        self.x11.XSync(self.dpy, 0)
        return t

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def read_log(path):
    """The frame log's turns as tuples (wake, end, updates, presented, rested, input, update_ns, draw_ns, swap_ns,
    first: it showed a screen's first frame; the floor's are all 0)."""
    turns = []
    with open(path) as f:
        for l in f:
            v = [int(x) for x in l.split()]
            if len(v) >= 9:
                turns.append(tuple((v + [0])[:10]))
    return turns


def turn_parts(t):
    """Where a turn went, in ms: events and waking, updates, drawing, SDL_RenderPresent."""
    wake, end, _, presented, _, _, update, draw, swap = t[:9]
    upd = update or wake
    d0 = draw if presented and draw else end
    s0 = swap if presented and swap else end
    return (upd - wake) / 1e6, (d0 - upd) / 1e6, (s0 - d0) / 1e6, (end - s0) / 1e6


def input_waits(turns, sent):
    """For each input sent at time t (ns): the wait from t to the update that
    took it, to the first present after t, and from that update to that
    present (the program's own event-to-present), in ms."""
    out = []
    for t in sent:
        i = next((i for i, u in enumerate(turns) if u[5] and u[6] >= t), None)
        if i is None:
            continue
        shown = next((u for u in turns[i:] if u[3]), None)
        if shown is None:
            continue
        out.append(((turns[i][6] - t) / 1e6, (shown[1] - t) / 1e6, (shown[1] - turns[i][6]) / 1e6))
    return out


def cpu_ns(pid):
    """CPU time of every live thread of pid, in nanoseconds."""
    total = 0
    try:
        for t in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{t}/schedstat") as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    except OSError:
        pass
    return total


class Run:
    """One program run: spawned, driven, ended with SIGTERM; its frame log read."""

    def __init__(self, args, display, type_ini=None, keep_as=None):
        self.keep_as = keep_as
        self.home = tempfile.mkdtemp(prefix="twofold-bench-")
        data = os.path.join(self.home, "data", "Twofold", "twofold")
        os.makedirs(data)
        if type_ini:
            with open(os.path.join(data, "type.ini"), "w") as f:
                f.write(type_ini)
        self.log_path = os.path.join(self.home, "frames.log")
        env = {**os.environ, "DISPLAY": display, "HOME": self.home, "XDG_DATA_HOME": os.path.join(self.home, "data"),
               "SDL_AUDIODRIVER": "dummy", "TWOFOLD_WINDOW": f"{W}x{H}", "TWOFOLD_FRAME_LOG": self.log_path}
        self.spawn_ns = time.monotonic_ns()
        self.proc = subprocess.Popen(PIN + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.t0 = time.monotonic()
        self.rusage = None

    def at(self, seconds):
        """Sleeps until `seconds` after the spawn."""
        d = self.t0 + seconds - time.monotonic()
        if d > 0:
            time.sleep(d)

    def cpu_share(self, start, end, action=None):
        """Share of one core used from `start` to `end` seconds after the spawn;
        `action(now)` runs in between, as often as it returns."""
        self.at(start)
        c0, w0 = cpu_ns(self.proc.pid), time.monotonic_ns()
        while time.monotonic() < self.t0 + end:
            if action:
                action()
            else:
                self.at(end)
        c1, w1 = cpu_ns(self.proc.pid), time.monotonic_ns()
        return (c1 - c0) / (w1 - w0)

    def turns(self):
        """Ends the run and reads its frame log's turns."""
        self.proc.send_signal(signal.SIGTERM)
        try:
            os.wait4(self.proc.pid, 0)
        except ChildProcessError:
            pass
        turns = read_log(self.log_path) if os.path.exists(self.log_path) else []
        shutil.rmtree(self.home, ignore_errors=True)
        return turns

    def finish(self, stats_bin, segments=()):
        """Ends the run; its frame-log figures, and for each (label, from_s, to_s)
        of `segments` (seconds after the spawn) the figures of those turns."""
        self.proc.send_signal(signal.SIGTERM)
        try:
            _, status, self.rusage = os.wait4(self.proc.pid, 0)
        except ChildProcessError:
            status = 0
        self.proc.returncode = status
        err = self.proc.stderr.read().decode(errors="replace")
        out = subprocess.run([stats_bin, self.log_path, "first"], capture_output=True, text=True)
        parts = []
        for label, start, end in segments:
            seg = subprocess.run([stats_bin, self.log_path, str(self.spawn_ns + int(start * 1e9)),
                                  str(self.spawn_ns + int(end * 1e9))], capture_output=True, text=True)
            parts.append((label, parse_stats(seg.stdout) if seg.returncode == 0 else {}))
        if self.keep_as and KEEP:
            os.makedirs(KEEP, exist_ok=True)
            shutil.copy(self.log_path, os.path.join(KEEP, self.keep_as))
        turns = read_log(self.log_path) if os.path.exists(self.log_path) else []
        shutil.rmtree(self.home, ignore_errors=True)
        if out.returncode != 0:
            raise SystemExit(f"bench: no frame log from {self.proc.args[0]}: {out.stderr.strip()} {err.strip()}")
        stats = parse_stats(out.stdout)
        stats["turns"] = turns
        stats["spawn_ns"] = self.spawn_ns
        stats["maxrss_kb"] = self.rusage.ru_maxrss if self.rusage else 0
        stats["segments"] = parts
        return stats


def parse_stats(text):
    stats = {}
    for kv in text.split():
        k, v = kv.split("=")
        stats[k] = float(v)
    return stats


# The scripted minute, as (seconds after the spawn, what to do, the step it
# starts or None). Window and canvas coincide (640 x 1136). The menu opens
# about a second after the start; its buttons and panels slide in within
# 0.6 s (and take taps once they rest); a fade opens its screen after 0.8 s;
# home returns through one. The gaps leave room for a loaded machine.
SIZE, CUSTOM, CHALLENGE = (320, 400), (320, 660), (320, 920)
BACK, GO, HOME, MUSIC = (120, 1000), (520, 1000), (300, 160), (120, 1050)
LEVELS = [(170, 300), (170, 540), (170, 780), (470, 300), (470, 540)]  # challenge levels 1 to 5


def minute_script():
    steps = [(2.5, ("tap", MUSIC), "menu, music taps"), (3.5, ("tap", MUSIC), None), (4.5, ("tap", MUSIC), None),
             (5.8, ("tap", SIZE), "size panel"), (7.1, ("tap", (320, 400)), "3x3 board"),
             (8.4, ("swipes", 10.8), None), (11.0, ("tap", HOME), "menu, home from the 3x3 board"),
             (13.0, ("tap", CUSTOM), "custom panel"), (14.3, ("tap", (530, 600)), None),
             (14.7, ("tap", (530, 600)), None), (15.1, ("tap", (530, 800)), None), (15.5, ("tap", GO), "custom board"),
             (16.8, ("swipes", 18.8), None), (19.0, ("tap", HOME), "menu, home from the custom board"),
             (21.0, ("tap", CHALLENGE), "challenge panel"), (22.3, ("tap", BACK), "menu, back from a panel")]
    t = 24.3
    for level, at in enumerate(LEVELS, 1):
        steps += [(t, ("tap", CHALLENGE), "challenge panel" if level == 1 else None),
                  (t + 1.3, ("tap", at), f"challenge level {level}"), (t + 2.6, ("swipes", t + 3.7), None),
                  (t + 3.9, ("tap", HOME), f"menu, home from level {level}")]
        t += 5.9
    steps += [(t, ("tap", SIZE), "size panel, again"), (t + 1.3, ("tap", (320, 700)), "4x4 board"),
              (t + 2.6, ("swipes", None), "4x4 board, swipes")]
    return steps


def drop_caches():
    try:
        os.sync()
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
        return True
    except OSError:
        return False


def ratio(a, b):
    return a / b if b else float("nan")


def line(name, game, floor, unit, fmt="{:.2f}"):
    log(f"  {name:<34} Twofold {fmt.format(game)} {unit} / floor {fmt.format(floor)} {unit} = {ratio(game, floor):.3f}x")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--reps", type=int, default=3)
    # Start-up samples are cheap and spread widely (one start in ten can take
    # a third longer on a shared machine): more of them, for a steady median.
    ap.add_argument("--startup-reps", type=int, default=11)
    ap.add_argument("--minute", type=float, default=60)
    ap.add_argument("--no-cold", action="store_true")
    ap.add_argument("--cores", help="pin the X server and both programs to these cores (taskset's list, e.g. 0,1)")
    ap.add_argument("--keep", help="copy the frame logs of the scripted minute into this folder")
    ap.add_argument("--only", default="startup,cpu,input,minute,web,sim,frames", help="the parts to run, comma-separated")
    a = ap.parse_args()
    parts = set(a.only.split(","))
    global KEEP, PIN
    KEEP = a.keep
    if a.cores:
        PIN = ["taskset", "-c", a.cores]
    b = os.path.abspath(a.build)
    game, floor_bin, sim, gbench, stats_bin = (os.path.join(b, n) for n in
                                               ("twofold", "twofold-floor", "twofold-sim", "twofold-bench",
                                                "twofold-frame-stats"))
    for p in (game, floor_bin, sim, stats_bin):
        if not os.access(p, os.X_OK):
            raise SystemExit(f"bench: {p} is missing (build it first)")

    # The floor draws as many sprites as the busiest screen: the most draws of
    # any frame of the 4x4 board in play.
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    trace = subprocess.run([sim, "--screen", "rm_game_4", "--frames", "400", "--input",
                            os.path.join(here, "tools", "scripts", "swipes_4x4.txt"), "--trace", "--draws"],
                           capture_output=True, text=True, check=True).stdout
    sprites = max(l.count('"sprite"') + l.count('"text"') for l in trace.splitlines())
    floor = [floor_bin, str(sprites)]
    board4 = "[type]\ntype=2\n"

    log(f"twofold bench: {os.cpu_count()} cores, load {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} "
        f"{os.getloadavg()[2]:.2f}; floor: {sprites} sprites a frame at 60 Hz; {a.reps} repetitions, interleaved"
        + (f"; the X server and both programs pinned to cores {a.cores}" if a.cores else ""))
    order = lambda r: [("game", [game]), ("floor", floor)][:: 1 if r % 2 == 0 else -1]
    warm, cold, rest, busy, minute = ({"game": [], "floor": []} for _ in range(5))
    waits = {"game": {}, "floor": {}}
    can_cold = False
    x = Xvfb()
    try:
        if "startup" in parts:  # start-up to the first presented frame
            for r in range(a.startup_reps + 1):  # the first round only warms the cache
                for who, args in order(r):
                    run = Run(args, x.display, board4 if who == "game" else None)
                    run.at(1.5)
                    s = run.finish(stats_bin)
                    if r > 0:
                        warm[who].append((s["first_present_ns"] - run.spawn_ns) / 1e6)
            can_cold = not a.no_cold and drop_caches()
            if can_cold:
                for r in range(a.startup_reps):
                    for who, args in order(r):
                        drop_caches()
                        run = Run(args, x.display, board4 if who == "game" else None)
                        run.at(3)
                        s = run.finish(stats_bin)
                        cold[who].append((s["first_present_ns"] - run.spawn_ns) / 1e6)

        if "cpu" in parts:  # CPU at rest and while swiping, on the 4x4 board
            for r in range(a.reps):
                for who, args in order(r):
                    run = Run(args, x.display, board4 if who == "game" else None)
                    rest[who].append(run.cpu_share(3, 13))
                    run.finish(stats_bin)
                for who, args in order(r + 1):
                    run = Run(args, x.display, board4 if who == "game" else None)
                    n = [0]

                    def act():
                        swipe(x.display, n[0])
                        n[0] += 1
                        time.sleep(0.25)
                    busy[who].append(run.cpu_share(3, 13, act))
                    run.finish(stats_bin)

        if "input" in parts:  # input at rest: music taps on the menu, swipes on the 4x4 board
            for r in range(a.reps):
                for who, args in order(r):
                    for kind in ("tap", "swipe"):
                        run = Run(args, x.display, board4 if kind == "swipe" and who == "game" else None)
                        xt = XTest(x.display)
                        sent = {"press": [], "release": []}
                        for i in range(10):
                            # at any phase of the programs' update clocks
                            run.at(3 + 0.9 * i + random.uniform(0, 1 / 60))
                            if kind == "tap":
                                xt.move(*MUSIC)
                                time.sleep(0.2)
                                sent["press"].append(xt.button(True))
                                time.sleep(0.05)
                                xt.button(False)
                            else:
                                (x0, y0), (x1, y1) = SWIPES[i % 4]
                                xt.move(x0, y0)
                                time.sleep(0.2)
                                sent["press"].append(xt.button(True))
                                time.sleep(0.03)
                                xt.move(x1, y1)
                                time.sleep(0.03)
                                sent["release"].append(xt.button(False))
                        run.at(3 + 0.9 * 10)
                        xt.close()
                        turns = run.turns()
                        for what in ("press", "release"):
                            if sent[what]:
                                waits[who].setdefault((kind, what), []).extend(input_waits(turns, sent[what]))

        if "minute" in parts:  # the scripted minute over every screen, once each
            script = minute_script()
            end = max(a.minute, script[-1][0] + 5)
            marks = [(t, label) for t, _, label in script if label] + [(end, None)]
            segments = [(label, t, marks[i + 1][0]) for i, (t, label) in enumerate(marks[:-1])]
            for who, args in order(0):
                run = Run(args, x.display, keep_as=f"minute-{who}.log")  # no settings: the first launch opens the menu
                n = 0
                for t, (what, arg), _ in script:
                    run.at(t)
                    if what == "tap":
                        tap(x.display, *arg)
                        continue
                    until = arg if arg is not None else end
                    while time.monotonic() < run.t0 + until:
                        swipe(x.display, n)
                        n += 1
                        time.sleep(0.3)
                minute[who] = run.finish(stats_bin, segments)
    finally:
        x.close()

    load = os.getloadavg()
    med = statistics.median
    log(f"\nresults (medians of {a.reps}, start-up of {a.startup_reps}; load now {load[0]:.2f} {load[1]:.2f} {load[2]:.2f})")
    if "startup" in parts:
        line("start-up to first frame, warm", med(warm["game"]), med(warm["floor"]), "ms", "{:.1f}")
        if can_cold:
            line("start-up to first frame, cold", med(cold["game"]), med(cold["floor"]), "ms", "{:.1f}")
        else:
            log("  start-up to first frame, cold      not measured (the page cache cannot be dropped here)")
        log(f"  every start-up sample, ms: Twofold warm {[round(v, 1) for v in warm['game']]}, floor warm "
            f"{[round(v, 1) for v in warm['floor']]}" + (f"; Twofold cold {[round(v, 1) for v in cold['game']]}, "
                                                          f"floor cold {[round(v, 1) for v in cold['floor']]}" if can_cold else ""))
    if "cpu" in parts:
        line("CPU at rest (4x4 board)", 100 * med(rest["game"]), 100 * med(rest["floor"]), "% of a core", "{:.3f}")
        line("CPU while swiping (4x4 board)", 100 * med(busy["game"]), 100 * med(busy["floor"]), "% of a core", "{:.2f}")
        log(f"  every CPU sample, % of a core: Twofold rest {[round(100 * v, 3) for v in rest['game']]}, floor rest "
            f"{[round(100 * v, 1) for v in rest['floor']]}; Twofold swiping {[round(100 * v, 2) for v in busy['game']]}, "
            f"floor swiping {[round(100 * v, 1) for v in busy['floor']]}")
    if "input" in parts:
        def spread(v):
            return f"{med(v):.2f} ms ({min(v):.2f} to {max(v):.2f}, {len(v)})" if v else "none"
        log("  input at rest (sent through XTest; median (range, count)):")
        for kind, what, label in (("tap", "press", "music tap, press to its update"),
                                  ("swipe", "press", "swipe, press to its update"),
                                  ("swipe", "release", "swipe, release to its update")):
            g = [w[0] for w in waits["game"].get((kind, what), [])]
            f = [w[0] for w in waits["floor"].get((kind, what), [])]
            log(f"    {label:<40} Twofold {spread(g)} / floor {spread(f)}")
        tap_g = [w[1] for w in waits["game"].get(("tap", "press"), [])]
        tap_f = [w[1] for w in waits["floor"].get(("tap", "press"), [])]
        log(f"    {'music tap, press to its frame':<40} Twofold {spread(tap_g)} / floor {spread(tap_f)}")
        # A swipe resolves on the update after its release: its first changed
        # frame is the first present a step or more after the release's update.
        rel_g = [w[1] for w in waits["game"].get(("swipe", "release"), [])]
        log(f"    {'swipe, release to its first frame':<40} Twofold {spread(rel_g)}")
        e2p = [w[2] for w in waits["floor"].get(("tap", "press"), []) + waits["floor"].get(("swipe", "release"), [])]
        log(f"    {'floor: its update to its present':<40} {spread(e2p)}")
    if "minute" in parts:
        g, f = minute["game"], minute["floor"]
        line("longest frame interval, minute", g["max"], f["max"], "ms")
        line("peak RSS, minute", g["maxrss_kb"] / 1024, f["maxrss_kb"] / 1024, "MB", "{:.1f}")
        for who, s in (("Twofold", g), ("floor", f)):
            log(f"  minute, {who:<7} frames {int(s['frames'])}: p50 {s['p50']:.2f} p90 {s['p90']:.2f} p99 {s['p99']:.2f} "
                f"p99.9 {s['p999']:.2f} max {s['max']:.2f} ms; <=17 ms {int(s['le17'])}, 17-20 {int(s['le20'])}, "
                f"20-25 {int(s['le25'])}, 25-33 {int(s['le33'])}, >33 {int(s['gt33'])}; longest turn {s['longest_turn']:.2f} ms")
        for who, s in (("Twofold", g), ("floor", f)):
            log(f"  minute, {who:<7} intervals over 25 ms: {int(s['le33'] + s['gt33'])}")
        log("  longest loop turn of each step of the minute (from the tap that opens it; its first frame among them),"
            " Twofold / floor over the same seconds, Twofold's longest frame interval, and where that turn went"
            " (waking, updates, drawing, SDL_RenderPresent):")
        worst = first_turn = 0.0
        for (label, gs), (_, fs), (_, t0, t1) in zip(g["segments"], f["segments"], segments):
            worst = max(worst, gs.get("longest_turn", 0))
            lo, hi = g["spawn_ns"] + int(t0 * 1e9), g["spawn_ns"] + int(t1 * 1e9)
            inside = [t for t in g["turns"] if lo <= t[0] < hi]
            parts_ms = turn_parts(max(inside, key=lambda t: t[1] - t[0])) if inside else (0, 0, 0, 0)
            first = next((t for t in inside if t[9]), None)
            if first:
                first_turn = max(first_turn, (first[1] - first[0]) / 1e6)
            log(f"    {label:<34} {gs.get('longest_turn', float('nan')):6.2f} ms / {fs.get('longest_turn', float('nan')):6.2f} ms"
                f"   (interval max {gs.get('max', float('nan')):.2f} ms, {int(gs.get('frames', 0))} frames;"
                f" {' + '.join(f'{v:.2f}' for v in parts_ms)})"
                + (f"; the screen's first frame {(first[1] - first[0]) / 1e6:.2f} ms"
                   f" ({' + '.join(f'{v:.2f}' for v in turn_parts(first))})" if first else ""))
        log(f"  longest loop turn of any step: {worst:.2f} ms (budget 16.7 ms)")
        log(f"  longest turn of a screen's first frame: {first_turn:.2f} ms")

    if "web" in parts:
        web()
    if "sim" in parts:
        simulator(sim)
    if "frames" in parts and os.access(gbench, os.X_OK):
        log("\nframe cost of every screen (update and draw list, Google Benchmark):")
        sys.stdout.flush()
        subprocess.run([gbench, "--benchmark_min_time=0.2"], check=False)
    log(f"\nload at the end: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")


def web():
    """The web game's figures, from the sites tools/web.sh last built: the
    first frame's bytes (its site report), the main thread at rest, input
    at rest and the rasters and memory after a minute of play (scripts in
    tests/web/, which need the browser tests' npm packages)."""
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    report = os.path.join(here, "build-web", "release", "site-report.txt")
    if not os.path.exists(report):
        log("\nweb: not measured (no site: run bash tools/web.sh, and tests/web/run.sh once for the npm packages)")
        return
    log("\nweb game (the site tools/web.sh last built):")
    with open(report) as f:
        for l in f:
            if "before the first frame" in l:
                log("  " + l.strip().split(" in ")[0] + " (target 130 KB gzipped)")
    if not shutil.which("node") or not os.path.isdir(os.path.join(here, "tests", "web", "node_modules")):
        log("  main thread at rest: not measured (run tests/web/run.sh once for the npm packages)")
        return
    def node(script, what, *args):
        out = subprocess.run(["node", os.path.join(here, "tests", "web", script), *args], capture_output=True, text=True)
        for l in out.stdout.splitlines():
            log(l)
        if out.returncode != 0:
            log(f"  {what}: not measured (" + (out.stderr.strip().splitlines() or ["failed"])[-1] + ")")

    node("rest-cost.js", "main thread at rest")
    if os.path.exists(os.path.join(here, "build-web", "test-site", "index.html")):
        node("input-wait.js", "input at rest")
    else:
        log("  input at rest: not measured (it needs the test site: bash tools/web.sh --test)")
    node("play-minute.js", "rasters and memory after a minute of play")


def simulator(sim):
    """The simulator on the 4x4 board with an arrow key every 12 frames."""
    frames = 120000
    script = os.path.join(tempfile.mkdtemp(prefix="twofold-bench-"), "keys.txt")
    with open(script, "w") as fh:
        for i in range(frames // 12):
            fh.write(f"{1 + 12 * i} key {('left', 'down', 'right', 'up')[i % 4]}\n")
    fps = {}
    for traced in (False, True, False, True):
        cmd = [sim, "--screen", "rm_game_4", "--frames", str(frames), "--input", script] + (["--trace"] if traced else [])
        t = time.monotonic()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
        fps.setdefault(traced, []).append(frames / (time.monotonic() - t))
    shutil.rmtree(os.path.dirname(script), ignore_errors=True)
    log(f"  simulator, 4x4 board in play        {max(fps[False]):,.0f} frames/s untraced, "
        f"{max(fps[True]):,.0f} traced (traced / untraced = {max(fps[True]) / max(fps[False]):.3f})")



if __name__ == "__main__":
    main()
