#!/usr/bin/env python3
"""Measure the encoded sounds and check what can be checked without ears.

    python3 tools/sounds/check_sounds.py [--dir assets/sounds]

Each Ogg file is decoded with oggdec (vorbis-tools) and measured as it will be
played: tracks as loops, effects once. Prints one line per sound and exits
non-zero when a check fails:
  - tracks: 44.1 kHz stereo, at least 20 s, integrated loudness within 1 dB of
    each other; the loop seam no steeper and no sharper than the music around
    it, and neither end silent;
  - effects: of the expected length, sounding from their first milliseconds,
    and well above the music (peak and loudest 25 ms against the music's RMS);
  - all files together under 6 MB.
"""

import argparse
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import audio  # noqa: E402

REPO = Path(__file__).resolve().parent.parent.parent
TRACKS = ["snd_bg"] + ["snd_bg%d" % i for i in range(1, 7)]
EFFECT_LENGTHS = {"snd_skr": (0.15, 0.25), "snd_skr1": (0.03, 0.08)}

MIN_TRACK_SECONDS = 20.0
LOUDNESS_SPREAD_DB = 1.0
END_WINDOW = 0.05  # seconds measured at each end of a loop
END_FLOOR_DB = 20.0  # an end may be at most this much quieter than the whole track
EFFECT_PEAK_MARGIN_DB = 12.0
EFFECT_BODY_MARGIN_DB = 6.0
EFFECT_START = 0.005  # seconds before an effect must be sounding
MAX_TOTAL_BYTES = 6 * 1000 * 1000


def decode(path):
    with tempfile.TemporaryDirectory() as tmp:
        wav = Path(tmp) / "out.wav"
        subprocess.run(["oggdec", "-Q", "-o", str(wav), str(path)], check=True)
        return audio.read_wav(wav)


def percentile(values, q):
    s = sorted(values)
    return s[min(len(s) - 1, int(q * len(s)))]


def seam(channels, rate):
    """How the join from the last sample back to the first compares with the rest.

    jump: the step across the join against the 99th percentile of all steps;
    edge: the energy of the first difference in 64 samples around the join
    against the same measure everywhere else (a click shows up as a sharp
    edge even when the step itself is small).
    """
    worst_jump = worst_edge = 0.0
    for ch in channels:
        steps = [abs(b - a) for a, b in zip(ch, ch[1:])]
        jump = abs(ch[0] - ch[-1])
        worst_jump = max(worst_jump, jump / max(percentile(steps, 0.99), 1e-9))
        half = 32
        looped = ch[-half:] + ch[:half]
        seam_edge = sum((b - a) ** 2 for a, b in zip(looped, looped[1:]))
        edges = [sum(s * s for s in steps[i:i + 2 * half - 1]) for i in range(0, len(steps) - 2 * half, 2 * half)]
        worst_edge = max(worst_edge, seam_edge / max(percentile(edges, 0.99), 1e-12))
    return worst_jump, worst_edge


def measure(name, path):
    rate, ch = decode(path)
    n = len(ch[0])
    r = {"name": name, "rate": rate, "channels": len(ch), "seconds": n / rate,
         "peak": audio.db(audio.peak(ch)), "rms": audio.db(audio.rms(ch)),
         "bytes": path.stat().st_size}
    if name in TRACKS:
        r["lufs"] = audio.loudness(ch, rate)
        r["jump"], r["edge"] = seam(ch, rate)
        w = int(END_WINDOW * rate)
        r["head"] = audio.db(audio.rms([c[:w] for c in ch]))
        r["tail"] = audio.db(audio.rms([c[-w:] for c in ch]))
    else:
        r["body"] = audio.db(audio.max_window_rms(ch, int(0.025 * rate)))
        top = audio.peak(ch)
        first = next(i for i in range(n) if any(abs(c[i]) > top * 0.01 for c in ch))
        r["start"] = first / rate
    return r


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--dir", default=str(REPO / "assets" / "sounds"))
    args = ap.parse_args()
    folder = Path(args.dir)
    names = list(EFFECT_LENGTHS) + TRACKS
    missing = [n for n in names if not (folder / (n + ".ogg")).is_file()]
    if missing:
        sys.exit("missing: " + ", ".join(missing))
    with ProcessPoolExecutor(max_workers=9) as pool:
        results = list(pool.map(measure, names, [folder / (n + ".ogg") for n in names]))
    got = {r["name"]: r for r in results}
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)
        return "ok" if ok else "FAIL"

    tracks = [got[n] for n in TRACKS]
    music_rms = max(t["rms"] for t in tracks)
    louds = [t["lufs"] for t in tracks]
    print("%-9s %7s %8s %8s %8s %6s %6s %7s %7s %7s" % (
        "track", "seconds", "LUFS", "rms dB", "peak dB", "jump", "edge", "head dB", "tail dB", "KiB"))
    for t in tracks:
        n = t["name"]
        fmt_ok = check(t["rate"] == 44100 and t["channels"] == 2, "%s: not 44.1 kHz stereo" % n)
        len_ok = check(t["seconds"] >= MIN_TRACK_SECONDS, "%s: shorter than %g s" % (n, MIN_TRACK_SECONDS))
        seam_ok = check(t["jump"] <= 1.0 and t["edge"] <= 1.0, "%s: the loop seam stands out" % n)
        floor = t["rms"] - END_FLOOR_DB
        ends_ok = check(t["head"] >= floor and t["tail"] >= floor, "%s: an end of the loop is near silent" % n)
        print("%-9s %7.2f %8.2f %8.2f %8.2f %6.2f %6.2f %7.1f %7.1f %7.0f   format %s, length %s, seam %s, ends %s"
              % (n, t["seconds"], t["lufs"], t["rms"], t["peak"], t["jump"], t["edge"], t["head"],
                 t["tail"], t["bytes"] / 1024, fmt_ok, len_ok, seam_ok, ends_ok))
    spread = max(louds) - min(louds)
    print("loudness spread %.2f dB (limit %.1f): %s" % (
        spread, LOUDNESS_SPREAD_DB, check(spread <= LOUDNESS_SPREAD_DB, "loudness spread %.2f dB" % spread)))
    print()
    print("%-9s %7s %8s %13s %8s %13s %8s" % (
        "effect", "seconds", "peak dB", "over music", "25ms dB", "over music", "start ms"))
    for name, (lo, hi) in EFFECT_LENGTHS.items():
        e = got[name]
        over_peak = e["peak"] - music_rms
        over_body = e["body"] - music_rms
        oks = [check(e["rate"] == 44100 and e["channels"] == 2, "%s: not 44.1 kHz stereo" % name),
               check(lo <= e["seconds"] <= hi, "%s: %.3f s, expected %g to %g s" % (name, e["seconds"], lo, hi)),
               check(e["start"] <= EFFECT_START, "%s: starts late" % name),
               check(over_peak >= EFFECT_PEAK_MARGIN_DB, "%s: peak only %.1f dB over the music" % (name, over_peak)),
               check(over_body >= EFFECT_BODY_MARGIN_DB, "%s: body only %.1f dB over the music" % (name, over_body))]
        print("%-9s %7.3f %8.2f %+10.1f dB %8.2f %+10.1f dB %8.1f   %s"
              % (name, e["seconds"], e["peak"], over_peak, e["body"], over_body, e["start"] * 1000,
                 "ok" if all(o == "ok" for o in oks) else "FAIL"))
    print("(music RMS for the margins: the loudest track, %.2f dBFS)" % music_rms)
    total = sum(r["bytes"] for r in results)
    print("\ntotal size %.2f MB (limit %.0f MB): %s" % (
        total / 1e6, MAX_TOTAL_BYTES / 1e6, check(total <= MAX_TOTAL_BYTES, "total size %d bytes" % total)))
    if failures:
        print("\n%d check(s) failed:" % len(failures))
        for f in failures:
            print("  " + f)
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
