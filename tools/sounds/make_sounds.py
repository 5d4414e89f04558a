#!/usr/bin/env python3
"""Synthesise the game's sounds and encode them as Ogg Vorbis.

    python3 tools/sounds/make_sounds.py            # every sound into assets/sounds/
    python3 tools/sounds/make_sounds.py snd_bg3    # just one

The background tracks are scores in tools/sounds/tracks/NAME.txt (format in
tools/sounds/README.md); the two effects are made by code below. Everything is
standard-library Python; the only outside program is oggenc (vorbis-tools).
Random choices are seeded from the sound's name, so a remake gives the same
samples.

A track is rendered as one cycle of a loop: a note or echo that runs past the
end is folded back onto the start, and every feedback effect is run in over
the cycle's own end first. The cycle is therefore seamless by construction
and needs no fade at either end.
"""

import argparse
import math
import random
import re
import shutil
import subprocess
import sys
import tempfile
import zlib
from concurrent.futures import ProcessPoolExecutor
from fractions import Fraction
from itertools import accumulate, repeat
from operator import add, mul
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import audio  # noqa: E402
from audio import RATE  # noqa: E402

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
TRACKS = ["snd_bg"] + ["snd_bg%d" % i for i in range(1, 7)]
EFFECTS = ["snd_skr", "snd_skr1"]

TARGET_LUFS = -20.0  # every track is brought to this integrated loudness
MAX_TRACK_PEAK = 0.89  # -1 dBFS, room for the encoder's overshoot
EFFECT_PEAK = 0.708  # -3 dBFS
TRACK_QUALITY = 3
EFFECT_QUALITY = 6

TWO_PI = 2.0 * math.pi


def seed_of(*parts):
    return zlib.crc32("/".join(str(p) for p in parts).encode())


# ---------------------------------------------------------------- building blocks

TABLE_SIZE = 1 << 14
TABLE_MASK = TABLE_SIZE - 1
_tables = {}


def table(partials):
    """One cycle of a sum of harmonics [(number, amplitude)], peak 1."""
    key = tuple(partials)
    if key not in _tables:
        w = TWO_PI / TABLE_SIZE
        tab = [sum(a * math.sin(w * h * i) for h, a in partials) for i in range(TABLE_SIZE)]
        top = max(abs(v) for v in tab)
        _tables[key] = [v / top for v in tab]
    return _tables[key]


def osc(tab, freq, n, phase=0.0):
    inc = freq * TABLE_SIZE / RATE
    return [tab[int(phase + i * inc) & TABLE_MASK] for i in range(n)]


def osc_phases(tab, phases):
    return [tab[int(p) & TABLE_MASK] for p in phases]


def sine(freq, n, phase=0.0):
    w = TWO_PI * freq / RATE
    return [math.sin(phase + w * i) for i in range(n)]


def decay(n, tau):
    """exp(-t / tau) over n samples."""
    if n <= 0:
        return []
    k = math.exp(-1.0 / (tau * RATE))
    return list(accumulate(repeat(k, n - 1), mul, initial=1.0))


def shape(n, attack, hold, release):
    """Raised-cosine rise over `attack` samples, flat to `hold`, raised-cosine fall over `release`."""
    out = [1.0] * n
    for i in range(min(attack, n)):
        out[i] = 0.5 - 0.5 * math.cos(math.pi * i / attack)
    for i in range(max(hold, 0), n):
        j = i - hold
        out[i] *= 0.5 + 0.5 * math.cos(math.pi * min(j, release) / release) if release else 0.0
    return out


def times(*lists):
    return [math.prod(v) for v in zip(*lists)]


def mix_sum(parts):
    """Sum of [(gain, list)], as long as the longest list."""
    n = max(len(p) for _, p in parts)
    out = [0.0] * n
    for g, p in parts:
        out[:len(p)] = [a + g * b for a, b in zip(out, p)] + out[len(p):]
    return out


def noise(n, rng):
    r = rng.random
    return [2.0 * r() - 1.0 for _ in range(n)]


def one_pole_lp(x, a):
    """y += a * (x - y): a in 0..1, smaller is darker."""
    return list(accumulate(x, lambda y, v: y + a * (v - y), initial=0.0))[1:]


def svf(x, freqs, q):
    """State-variable filter with a per-sample centre frequency; returns (low, band, high)."""
    low = band = 0.0
    lows, bands, highs = [], [], []
    for v, f in zip(x, freqs):
        k = 2.0 * math.sin(math.pi * min(f, RATE / 6.0) / RATE)
        low += k * band
        high = v - low - q * band
        band += k * high
        lows.append(low)
        bands.append(band)
        highs.append(high)
    return lows, bands, highs


def secs(n):
    return int(round(n * RATE))


# ---------------------------------------------------------------- instruments
# Each takes (frequency in Hz, held time in seconds, rng) and returns one
# note's samples, peak about 1, including its release or ring.

PIANO_BRIGHT = table([(n, (1.0 / n ** 1.25) * (1.4 if n in (2, 3) else 1.0)) for n in range(1, 13)])
PIANO_MELLOW = table([(1, 1.0), (2, 0.28), (3, 0.08)])


def piano(f, held, rng):
    rel = 0.35
    n_on = secs(held)
    n = n_on + secs(rel)
    tb = min(max(0.3 * (262.0 / f) ** 0.5, 0.08), 0.6)
    tm = min(max(2.8 * (262.0 / f) ** 0.6, 0.7), 6.0)
    bright = osc(PIANO_BRIGHT, f * 1.0004, n)
    mellow = mix_sum([(0.5, osc(PIANO_MELLOW, f, n)),
                      (0.5, osc(PIANO_MELLOW, f * 1.0008, n, TABLE_SIZE / 3))])
    body = [0.45 * b * e1 + 0.55 * m * e2
            for b, m, e1, e2 in zip(bright, mellow, decay(n, tb), decay(n, tm))]
    return times(body, shape(n, secs(0.003), n_on, secs(rel)))


def epiano(f, held, rng):
    rel = 0.3
    n_on = secs(held)
    n = n_on + secs(rel)
    w = TWO_PI * f / RATE
    index = [1.5 * e + 0.3 for e in decay(n, 0.2)]
    tine = decay(n, 0.012)
    tau = min(max(2.2 * (262.0 / f) ** 0.4, 0.8), 4.0)
    sig = [math.sin(w * i + a * math.sin(w * i)) + 0.12 * t * math.sin(14.0 * w * i)
           for i, a, t in zip(range(n), index, tine)]
    return times(sig, decay(n, tau), shape(n, secs(0.002), n_on, secs(rel)))


def marimba(f, held, rng):
    t1 = min(max(0.55 * (262.0 / f) ** 0.5, 0.2), 1.1)
    n = secs(min(5.0 * t1, 3.0))
    sig = mix_sum([(1.0, times(sine(f, n), decay(n, t1))),
                   (0.22, times(sine(4.0 * f, n), decay(n, t1 / 4.0))),
                   (0.05, times(sine(9.9 * f, n), decay(n, 0.03)))])
    return times(sig, shape(n, secs(0.0015), n - secs(0.05), secs(0.05)))


def vibes(f, held, rng):
    rel = 0.45
    n_on = secs(held)
    n = n_on + secs(rel)
    tau = min(max(1.8 * (440.0 / f) ** 0.3, 0.8), 3.0)
    trem = [1.0 - 0.22 * (0.5 + 0.5 * math.cos(TWO_PI * 4.6 * i / RATE)) for i in range(n)]
    sig = mix_sum([(1.0, times(sine(f, n), decay(n, tau), trem)),
                   (0.14, times(sine(4.0 * f, n), decay(n, tau / 5.0))),
                   (0.03, times(sine(10.0 * f, n), decay(n, 0.02)))])
    return times(sig, shape(n, secs(0.002), n_on, secs(rel)))


def bell(f, held, rng):
    tau = min(max(2.4 * (523.0 / f) ** 0.4, 1.0), 4.0)
    n = secs(min(4.0 * tau, 7.0))
    sig = mix_sum([(0.6, times(sine(f, n), decay(n, tau))),
                   (0.4, times(sine(f * 1.0025, n, 1.0), decay(n, tau))),
                   (0.25, times(sine(2.756 * f, n), decay(n, tau / 2.5))),
                   (0.09, times(sine(5.404 * f, n), decay(n, tau / 5.0))),
                   (0.03, times(sine(8.933 * f, n), decay(n, tau / 9.0)))])
    return times(sig, shape(n, secs(0.001), n - secs(0.2), secs(0.2)))


def glass(f, held, rng):
    tau = min(max(1.1 * (523.0 / f) ** 0.3, 0.5), 2.0)
    n = secs(min(4.0 * tau, 4.0))
    w = TWO_PI * f / RATE
    index = [0.9 * e + 0.12 for e in decay(n, 0.12)]
    sig = [math.sin(w * i + a * math.sin(2.0 * w * i)) for i, a in zip(range(n), index)]
    sig = mix_sum([(1.0, sig), (0.15, times(sine(2.0 * f, n), decay(n, tau / 2.0)))])
    return times(sig, decay(n, tau), shape(n, secs(0.0015), n - secs(0.1), secs(0.1)))


PAD_TABLE = table([(n, math.exp(-(n - 1) / 3.5) / n) for n in range(1, 15)])


def pad(f, held, rng):
    att = min(0.9, held * 0.5)
    rel = 1.6
    n_on = secs(held)
    n = n_on + secs(rel)
    voices = [(1.0 / 3.0, osc(PAD_TABLE, f * 2.0 ** (c / 1200.0), n, rng.random() * TABLE_SIZE))
              for c in (-7.0, 0.0, 7.0)]
    return times(mix_sum(voices), shape(n, secs(att), n_on, secs(rel)))


FLUTE_TABLE = table([(1, 1.0), (2, 0.28), (3, 0.12), (4, 0.04), (5, 0.02)])
CHOIR_TABLE = table([(1, 1.0), (2, 0.45), (3, 0.2), (4, 0.12), (5, 0.05), (6, 0.03)])


def _breathy(f, held, rng, tab, att, rel, vib_rate, vib_depth, breath, copies):
    n_on = secs(held)
    n = n_on + secs(rel)
    inc = f * TABLE_SIZE / RATE
    onset = secs(0.35)
    depth = [vib_depth * min(1.0, i / onset) * math.sin(TWO_PI * vib_rate * i / RATE) for i in range(n)]
    out = []
    for c in range(copies):
        detune = 2.0 ** ((c - (copies - 1) / 2.0) * 6.0 / 1200.0)
        phases = accumulate((inc * detune * (1.0 + d) for d in depth), add,
                            initial=rng.random() * TABLE_SIZE)
        out.append((1.0 / copies, osc_phases(tab, list(phases)[1:])))
    if breath:
        out.append((breath, one_pole_lp(noise(n, rng), 0.25)))
    return times(mix_sum(out), shape(n, secs(att), n_on, secs(rel)))


def flute(f, held, rng):
    return _breathy(f, held, rng, FLUTE_TABLE, 0.07, 0.18, 5.0, 0.003, 0.06, 1)


def choir(f, held, rng):
    return _breathy(f, held, rng, CHOIR_TABLE, 0.45, 0.9, 4.2, 0.004, 0.0, 3)


BASS_TABLE = table([(1, 1.0), (2, 0.4), (3, 0.15), (4, 0.06)])
BASS_ATTACK = table([(n, 1.0 / n) for n in range(1, 9)])


def bass(f, held, rng):
    rel = 0.12
    n_on = secs(held)
    n = n_on + secs(rel)
    sustain = [0.75 + 0.25 * e for e in decay(n, 0.25)]
    sig = mix_sum([(1.0, times(osc(BASS_TABLE, f, n), sustain)),
                   (0.25, times(osc(BASS_ATTACK, f, n), decay(n, 0.06)))])
    return times(sig, shape(n, secs(0.006), n_on, secs(rel)))


def pluck(f, held, rng):
    """A plucked string: a noise burst circulating in a tuned, slightly lossy delay loop."""
    period = RATE / f
    d = int(period - 1.1)
    frac = period - d - 0.5  # the two-point average adds half a sample
    c = (1.0 - frac) / (1.0 + frac)  # all-pass for the fractional part
    t60 = min(max(2.2 * (220.0 / f) ** 0.4, 0.6), 3.5)
    loss = 10.0 ** (-3.0 / (t60 * f))
    n = secs(t60)
    burst = one_pole_lp(one_pole_lp(noise(d, rng), 0.3), 0.4)  # a soft finger, not a pick
    mean = sum(burst) / d
    line = [v - mean for v in burst]
    out = []
    idx = 0
    prev = ap_x = ap_y = 0.0
    for _ in range(n):
        v = line[idx]
        out.append(v)
        avg = 0.5 * (v + prev) * loss
        prev = v
        ap_y = c * avg + ap_x - c * ap_y
        ap_x = avg
        line[idx] = ap_y
        idx += 1
        if idx == d:
            idx = 0
    out = one_pole_lp(out, 0.5)
    top = max(abs(v) for v in out) or 1.0
    return times([v / top for v in out], shape(n, secs(0.001), n - secs(0.05), secs(0.05)))


def drum(name, rng):
    if name == "kick":
        n = secs(0.45)
        phases = accumulate((TWO_PI * (48.0 + 62.0 * e) / RATE for e in decay(n, 0.04)), add)
        sig = [math.sin(p) for p in phases]
        return times(sig, decay(n, 0.15), shape(n, secs(0.002), n - secs(0.05), secs(0.05)))
    if name == "hat":
        n = secs(0.15)
        x = noise(n, rng)
        high = [a - b for a, b in zip(x, one_pole_lp(x, 0.35))]
        return times(high, decay(n, 0.035), shape(n, secs(0.001), n - secs(0.03), secs(0.03)))
    if name == "shk":
        n = secs(0.14)
        _, band, _ = svf(noise(n, rng), repeat(6000.0), 0.9)
        return times(band, shape(n, secs(0.012), secs(0.02), n - secs(0.02)), decay(n, 0.05))
    if name == "rim":
        n = secs(0.1)
        sig = mix_sum([(0.5, times(sine(1750.0, n), decay(n, 0.008))),
                       (0.5, times(sine(820.0, n), decay(n, 0.02))),
                       (0.3, times(noise(n, rng), decay(n, 0.003)))])
        return times(sig, shape(n, secs(0.0005), n - secs(0.02), secs(0.02)))
    raise ValueError("unknown drum %r" % name)


INSTRUMENTS = {
    "piano": piano, "epiano": epiano, "marimba": marimba, "vibes": vibes, "bell": bell,
    "glass": glass, "pad": pad, "flute": flute, "choir": choir, "bass": bass, "pluck": pluck,
}
DRUMS = {"kick", "hat", "shk", "rim"}


# ---------------------------------------------------------------- scores

NOTE_RE = re.compile(r"^([a-g])(#|b)?(-?\d)$")
SEMITONE = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}


class ScoreError(Exception):
    pass


def midi_of(text):
    m = NOTE_RE.match(text)
    if not m:
        raise ScoreError("bad pitch %r" % text)
    letter, accidental, octave = m.groups()
    shift = {"#": 1, "b": -1}.get(accidental, 0)
    return 12 * (int(octave) + 1) + SEMITONE[letter] + shift


def number(text):
    try:
        return Fraction(text)
    except (ValueError, ZeroDivisionError):
        raise ScoreError("bad number %r" % text) from None


def options(words):
    out = {}
    for w in words:
        if "=" not in w:
            raise ScoreError("expected key=value, got %r" % w)
        k, v = w.split("=", 1)
        out[k] = float(number(v))
    return out


VOICE_DEFAULTS = {"gain": 0.5, "pan": 0.0, "rev": 0.3, "echo": 0.0, "vel": 1.0, "gate": 1.0,
                  "swing": 0.5, "human": 0.004, "strum": 0.0}


def parse_score(text, where="score"):
    """Read a track score; returns a dict with the header and the voices' events."""
    score = {"title": "", "mood": "", "key": "", "tempo": None, "meter": None,
             "reverb": {"time": 2.0, "damp": 0.4, "wet": 1.0, "predelay": 0.02},
             "echo": {"beats": 0.75, "feedback": 0.3, "tone": 0.4}, "voices": []}
    defines = {}
    voice = None
    for lineno, raw in enumerate(text.splitlines(), 1):
        line = re.sub(r"(^|\s)#.*$", "", raw).strip()
        if not line:
            continue
        try:
            word, _, rest = line.partition(" ")
            rest = rest.strip()
            if word in ("title", "mood", "key"):
                score[word] = rest
            elif word == "tempo":
                score["tempo"] = float(rest)
            elif word == "meter":
                score["meter"] = number(rest)
            elif word in ("reverb", "echo"):
                score[word].update(options(rest.split()))
            elif word == "define":
                name, _, body = rest.partition(" ")
                defines[name] = body.split()
            elif word == "voice":
                parts = rest.split()
                if len(parts) < 2 or parts[1] not in INSTRUMENTS and parts[1] != "drums":
                    raise ScoreError("voice needs a name and a known instrument")
                opts = dict(VOICE_DEFAULTS)
                unknown = set(options(parts[2:])) - set(opts)
                if unknown:
                    raise ScoreError("unknown voice option %s" % ", ".join(sorted(unknown)))
                opts.update(options(parts[2:]))
                voice = {"name": parts[0], "instrument": parts[1], "opts": opts, "tokens": []}
                score["voices"].append(voice)
            elif voice is not None:
                voice["tokens"].extend(line.split())
            else:
                raise ScoreError("music before the first voice line")
        except ScoreError as e:
            raise ScoreError("%s:%d: %s" % (where, lineno, e)) from None
    if not score["tempo"] or not score["meter"]:
        raise ScoreError("%s: tempo and meter are required" % where)
    if not score["voices"]:
        raise ScoreError("%s: no voices" % where)
    total = None
    for v in score["voices"]:
        try:
            v["events"], length = voice_events(v, defines, score["meter"])
        except ScoreError as e:
            raise ScoreError("%s: voice %s: %s" % (where, v["name"], e)) from None
        if total is not None and length != total:
            raise ScoreError("%s: voice %s lasts %s beats, the first voice %s"
                             % (where, v["name"], length, total))
        total = length
    if total % score["meter"]:
        raise ScoreError("%s: the loop is not a whole number of bars" % where)
    score["beats"] = total
    return score


def expand(tokens, defines, depth=0):
    if depth > 8:
        raise ScoreError("defines nest too deep")
    for t in tokens:
        if t.startswith("$"):
            if t[1:] not in defines:
                raise ScoreError("undefined %s" % t)
            yield from expand(defines[t[1:]], defines, depth + 1)
        else:
            yield t


def voice_events(voice, defines, meter):
    """(beat, length, [pitch], velocity) per note; checks the bar lines against the meter."""
    events = []
    beat = Fraction(0)
    drums = voice["instrument"] == "drums"
    for tok in expand(voice["tokens"], defines):
        if tok == "|":
            # A long note may span bars, but a bar line must fall on a bar boundary.
            if beat % meter:
                raise ScoreError("bar line at beat %s, inside bar %d" % (beat, beat // meter + 1))
            continue
        parts = tok.split(":")
        if len(parts) not in (2, 3):
            raise ScoreError("bad note %r (pitch:beats[:velocity])" % tok)
        length = number(parts[1])
        if length <= 0:
            raise ScoreError("bad length in %r" % tok)
        vel = float(number(parts[2])) if len(parts) == 3 else 1.0
        if parts[0] != "r":
            pitches = parts[0].split("+")
            for p in pitches:
                if drums and p not in DRUMS:
                    raise ScoreError("unknown drum %r" % p)
                if not drums:
                    midi_of(p)
            events.append((beat, length, pitches, vel))
        beat += length
    if beat % meter:
        raise ScoreError("the last bar is not full (%s beats in all)" % beat)
    return events, beat


# ---------------------------------------------------------------- effects on a loop

def circular(process, x, pre):
    """Run a stateful process over x as if x had been playing in a loop."""
    pre = min(pre, len(x))
    return process(x[len(x) - pre:] + x)[pre:] if pre else process(x)


def _comb(x, d, fb, damp):
    buf = [0.0] * d
    out = []
    append = out.append
    idx = 0
    store = 0.0
    d1, d2 = damp, 1.0 - damp
    for v in x:
        o = buf[idx]
        store = o * d2 + store * d1
        buf[idx] = v + store * fb
        idx += 1
        if idx == d:
            idx = 0
        append(o)
    return out


def _allpass(x, d, g=0.5):
    buf = [0.0] * d
    out = []
    append = out.append
    idx = 0
    for v in x:
        b = buf[idx]
        buf[idx] = v + b * g
        idx += 1
        if idx == d:
            idx = 0
        append(b - v)
    return out


COMBS = (1116, 1188, 1277, 1356, 1422, 1557)
ALLPASSES = (556, 441, 341)


def reverb(x, time, damp, spread):
    """A parallel-comb, series-all-pass room; `time` is the decay to -60 dB in seconds."""
    out = [0.0] * len(x)
    for d in COMBS:
        d += spread
        fb = 10.0 ** (-3.0 * d / (time * RATE))
        c = _comb(x, d, fb, damp)
        out = [a + b for a, b in zip(out, c)]
    for d in ALLPASSES:
        out = _allpass(out, d + spread)
    return [v * 0.1 for v in out]


def ping_pong(x, d, fb, tone):
    """Echoes alternating left and right, each darker than the last."""
    bl = [0.0] * d
    br = [0.0] * d
    out_l, out_r = [], []
    idx = 0
    lp_l = lp_r = 0.0
    for v in x:
        ol, orr = bl[idx], br[idx]
        lp_l += tone * (ol - lp_l)
        lp_r += tone * (orr - lp_r)
        bl[idx] = v + fb * lp_r
        br[idx] = fb * lp_l
        idx += 1
        if idx == d:
            idx = 0
        out_l.append(ol)
        out_r.append(orr)
    return out_l, out_r


def high_pass(x, cutoff):
    a = 1.0 / (1.0 + TWO_PI * cutoff / RATE)
    out = []
    y = px = 0.0
    for v in x:
        y = a * (y + v - px)
        px = v
        out.append(y)
    return out


def mix_into(buf, note, start, gain):
    """Add gain * note into the loop buffer from `start`, wrapping past its end."""
    size = len(buf)
    pos = 0
    start %= size
    while pos < len(note):
        take = min(len(note) - pos, size - start)
        seg = note[pos:pos + take]
        buf[start:start + take] = [a + gain * b for a, b in zip(buf[start:start + take], seg)]
        pos += take
        start = 0


# ---------------------------------------------------------------- tracks

def render_track(name, score):
    rng = random.Random(seed_of(name))
    spb = 60.0 / score["tempo"]
    size = int(round(float(score["beats"]) * spb * RATE))
    left, right = [0.0] * size, [0.0] * size
    rev_send, echo_send = [0.0] * size, [0.0] * size
    cache = {}
    for vi, voice in enumerate(score["voices"]):
        o = voice["opts"]
        inst = voice["instrument"]
        angle = (max(-1.0, min(1.0, o["pan"])) + 1.0) * math.pi / 4.0
        gl, gr = math.cos(angle) * math.sqrt(2.0), math.sin(angle) * math.sqrt(2.0)
        for ei, (beat, length, pitches, vel) in enumerate(voice["events"]):
            whole = math.floor(beat)
            at = float(beat)
            if beat - whole == Fraction(1, 2):
                at = whole + o["swing"]
            t = at * spb + rng.uniform(-o["human"], o["human"])
            spread = 0.12 if inst == "drums" else 0.06
            amp = o["gain"] * o["vel"] * vel * (1.0 + rng.uniform(-spread, spread))
            held = float(length) * spb * o["gate"]
            for pi, p in enumerate(pitches):
                if inst == "drums":
                    key = (p, ei % 4)
                    if key not in cache:
                        cache[key] = drum(p, random.Random(seed_of(name, vi, p, ei % 4)))
                else:
                    key = (inst, p, secs(held))
                    if key not in cache:
                        f = 440.0 * 2.0 ** ((midi_of(p) - 69) / 12.0)
                        cache[key] = INSTRUMENTS[inst](f, held, random.Random(seed_of(name, inst, p)))
                note = cache[key]
                if len(note) >= size:
                    raise ScoreError("%s: a note outlasts the whole loop" % name)
                start = secs(t + pi * o["strum"])
                mix_into(left, note, start, amp * gl)
                mix_into(right, note, start, amp * gr)
                if o["rev"]:
                    mix_into(rev_send, note, start, amp * o["rev"])
                if o["echo"]:
                    mix_into(echo_send, note, start, amp * o["echo"])

    e = score["echo"]
    if any(echo_send):
        d = secs(e["beats"] * spb)
        # One whole cycle run in first: the repeats die away well within it.
        el, er = ping_pong(echo_send + echo_send, d, e["feedback"], e["tone"])
        el, er = el[size:], er[size:]
        left = [a + b for a, b in zip(left, el)]
        right = [a + b for a, b in zip(right, er)]
        rev_send = [a + 0.3 * (b + c) for a, b, c in zip(rev_send, el, er)]
    r = score["reverb"]
    pre = secs(5.0 * r["time"])
    delay = secs(r["predelay"])
    for ch, spread in ((left, 0), (right, 23)):
        wet = circular(lambda x: reverb(x, r["time"], r["damp"], spread), rev_send, pre)
        wet = wet[size - delay:] + wet[:size - delay]
        ch[:] = [a + r["wet"] * b for a, b in zip(ch, wet)]
    left = circular(lambda x: high_pass(x, 25.0), left, RATE)
    right = circular(lambda x: high_pass(x, 25.0), right, RATE)
    cut = quiet_cut(left, right)
    return [ch[size - cut:] + ch[:size - cut] for ch in (left, right)]


def quiet_cut(left, right):
    """How far before the first downbeat the file should start.

    The file starts just before bar one, not on it, so that no note's attack
    is split between the end of the file and its start (a note nudged early
    would otherwise begin its first play half-way in); within that stretch
    the cut goes where the signal is smallest and smoothest.
    """
    size = len(left)
    lo, hi = secs(0.005), secs(0.15)
    half = 32
    best, best_cost = lo, None
    for back in range(lo, hi):
        i = size - back
        cost = left[i] ** 2 + right[i] ** 2
        for ch in (left, right):
            seg = ch[i - half:i + half]
            cost += sum((b - a) ** 2 for a, b in zip(seg, seg[1:]))
        if best_cost is None or cost < best_cost:
            best, best_cost = back, cost
    return best


def make_track(name, out_dir, keep_dir):
    path = HERE / "tracks" / (name + ".txt")
    score = parse_score(path.read_text(), str(path.relative_to(REPO)))
    channels = render_track(name, score)
    before = audio.loudness(channels)
    gain = 10.0 ** ((TARGET_LUFS - before) / 20.0)
    channels = [[v * gain for v in ch] for ch in channels]
    top = audio.peak(channels)
    if top > MAX_TRACK_PEAK:
        raise ScoreError("%s: peak %.2f dBFS at %.1f LUFS; soften the loudest voice"
                         % (name, audio.db(top), TARGET_LUFS))
    encode(name, channels, TRACK_QUALITY, out_dir, keep_dir)
    return {"name": name, "title": score["title"], "key": score["key"], "tempo": score["tempo"],
            "meter": score["meter"], "seconds": len(channels[0]) / RATE,
            "lufs": audio.loudness(channels), "rms": audio.db(audio.rms(channels)),
            "peak": audio.db(top)}


# ---------------------------------------------------------------- effects

def swoosh(rng):
    """A swipe: a band of noise sweeping up and settling, drifting left to right."""
    n = secs(0.22)
    u = [i / (n - 1) for i in range(n)]
    freqs = [600.0 * 2.0 ** (2.3 * math.sin(math.pi * 0.85 * x)) for x in u]
    # Two band-pass stages in a row: a soft, airy band with little hiss above it.
    _, band, _ = svf(noise(n, rng), freqs, 0.8)
    _, band, _ = svf(band, freqs, 0.8)
    sig = band
    env = [math.sin(math.pi * x ** 0.6) ** 2 for x in u]
    sig = times(sig, env)
    pan = [(0.35 + 0.3 * x) * math.pi / 2.0 for x in u]
    return [[s * math.cos(p) for s, p in zip(sig, pan)], [s * math.sin(p) for s, p in zip(sig, pan)]]


def click(rng):
    """A tap: a short wooden tick with a crisp top."""
    n = secs(0.06)
    burst = noise(n, rng)
    burst = [a - b for a, b in zip(burst, one_pole_lp(burst, 0.3))]
    sig = mix_sum([(0.5, times(sine(2400.0, n), decay(n, 0.005))),
                   (0.5, times(sine(1150.0, n), decay(n, 0.016))),
                   (0.35, times(burst, decay(n, 0.0015)))])
    sig = times(sig, shape(n, 10, n - secs(0.01), secs(0.01)))
    return [sig, list(sig)]


def make_effect(name, out_dir, keep_dir):
    rng = random.Random(seed_of(name))
    channels = {"snd_skr": swoosh, "snd_skr1": click}[name](rng)
    gain = EFFECT_PEAK / audio.peak(channels)
    channels = [[v * gain for v in ch] for ch in channels]
    encode(name, channels, EFFECT_QUALITY, out_dir, keep_dir)
    return {"name": name, "seconds": len(channels[0]) / RATE,
            "peak": audio.db(audio.peak(channels)),
            "rms50": audio.db(audio.max_window_rms(channels, secs(0.05)))}


def encode(name, channels, quality, out_dir, keep_dir):
    with tempfile.TemporaryDirectory() as tmp:
        wav = Path(tmp) / (name + ".wav")
        audio.write_wav(wav, channels, seed_of(name, "dither"))
        out = Path(out_dir) / (name + ".ogg")
        subprocess.run(["oggenc", "-Q", "-q", str(quality), "-s", str(seed_of(name) & 0x7FFFFFFF),
                        "-o", str(out), str(wav)], check=True)
        if keep_dir:
            shutil.copy(wav, Path(keep_dir) / wav.name)


def make(name, out_dir, keep_dir):
    return (make_effect if name in EFFECTS else make_track)(name, out_dir, keep_dir)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("names", nargs="*", help="sounds to make (default: all)")
    ap.add_argument("--out", default=str(REPO / "assets" / "sounds"), help="output folder")
    ap.add_argument("--keep-wav", metavar="DIR", help="also keep the WAV files here")
    ap.add_argument("--jobs", type=int, default=9, help="sounds made at once")
    args = ap.parse_args()
    names = args.names or EFFECTS + TRACKS
    for n in names:
        if n not in EFFECTS + TRACKS:
            ap.error("unknown sound %s" % n)
    if not shutil.which("oggenc"):
        sys.exit("oggenc not found: install vorbis-tools")
    Path(args.out).mkdir(parents=True, exist_ok=True)
    if args.keep_wav:
        Path(args.keep_wav).mkdir(parents=True, exist_ok=True)
    try:
        with ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = [pool.submit(make, n, args.out, args.keep_wav) for n in names]
            results = [f.result() for f in futures]
    except ScoreError as e:
        sys.exit(str(e))
    for r in results:
        if "lufs" in r:
            print("%-9s %-10s %-26s %5.0f bpm %s/4  %5.1f s  %6.1f LUFS  rms %6.1f dBFS  peak %5.1f dBFS"
                  % (r["name"], r["title"], r["key"], r["tempo"], r["meter"], r["seconds"],
                     r["lufs"], r["rms"], r["peak"]))
        else:
            print("%-9s %-10s %-26s %15s  %5.3f s  peak %5.1f dBFS  loudest 50 ms %5.1f dBFS"
                  % (r["name"], "effect", "", "", r["seconds"], r["peak"], r["rms50"]))


if __name__ == "__main__":
    main()
