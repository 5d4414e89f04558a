"""Shared audio helpers for the sound tools: WAV files, levels and loudness.

Standard library only. Signals are lists of floats in -1..1, one list per
channel, at RATE samples per second.
"""

import math
import random
import struct
import wave

RATE = 44100


def write_wav(path, channels, seed=1):
    """Write 16-bit PCM with triangular dither (seeded, so a remake is identical)."""
    rng = random.Random(seed)
    n = len(channels[0])
    frames = []
    for i in range(n):
        for ch in channels:
            v = ch[i] * 32767.0 + (rng.random() - rng.random())
            v = int(round(v))
            frames.append(32767 if v > 32767 else -32768 if v < -32768 else v)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(len(channels))
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(frames), *frames))


def read_wav(path):
    """Read 16-bit PCM; returns (rate, [channel lists])."""
    with wave.open(str(path), "rb") as w:
        nch, width, rate, n = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
        if width != 2:
            raise ValueError("%s: expected 16-bit samples" % path)
        data = struct.unpack("<%dh" % (n * nch), w.readframes(n))
    return rate, [[v / 32768.0 for v in data[c::nch]] for c in range(nch)]


def db(x):
    return 20.0 * math.log10(x) if x > 0 else -200.0


def peak(channels):
    return max(max(abs(v) for v in ch) for ch in channels)


def rms(channels):
    total = sum(sum(v * v for v in ch) for ch in channels)
    return math.sqrt(total / (len(channels) * len(channels[0])))


def max_window_rms(channels, window):
    """Loudest stretch of `window` samples (channels averaged), as RMS."""
    n = len(channels[0])
    sq = [sum(ch[i] * ch[i] for ch in channels) / len(channels) for i in range(n)]
    if n <= window:
        return math.sqrt(sum(sq) / n)
    acc = sum(sq[:window])
    best = acc
    for i in range(window, n):
        acc += sq[i] - sq[i - window]
        best = max(best, acc)
    return math.sqrt(max(best, 0.0) / window)


def _biquad(x, b0, b1, b2, a1, a2):
    y = []
    append = y.append
    x1 = x2 = y1 = y2 = 0.0
    for v in x:
        out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, out
        append(out)
    return y


def _k_weight(x, rate):
    # The two-stage loudness weighting (high shelf, then high pass), designed
    # for any sample rate from its analog prototype.
    f0, gain, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / rate)
    vh = 10.0 ** (gain / 20.0)
    vb = vh ** 0.4996667741545416
    a0 = 1.0 + k / q + k * k
    x = _biquad(x, (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0)
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / rate)
    a0 = 1.0 + k / q + k * k
    return _biquad(x, 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0)


def loudness(channels, rate=RATE, looped=True):
    """Integrated loudness in LUFS (gated, 400 ms blocks, 75 % overlap).

    A looped signal is measured as it plays in a loop: the filters are run in
    over its last second first, so the start is not measured from silence.
    """
    n = len(channels[0])
    pre = min(n, rate) if looped else 0
    weighted = []
    for ch in channels:
        y = _k_weight(ch[n - pre:] + ch if pre else ch, rate)
        weighted.append([v * v for v in y[pre:]])
    block, step = int(0.4 * rate), int(0.1 * rate)
    powers = []
    start = 0
    while start + block <= n:
        powers.append(sum(sum(w[start:start + block]) for w in weighted) / block)
        start += step
    if not powers:
        powers.append(sum(sum(w) for w in weighted) / n)

    def lufs(p):
        return -0.691 + 10.0 * math.log10(p) if p > 0 else -200.0

    gated = [p for p in powers if lufs(p) > -70.0]
    if not gated:
        return -200.0
    relative = lufs(sum(gated) / len(gated)) - 10.0
    gated = [p for p in gated if lufs(p) > relative]
    return lufs(sum(gated) / len(gated))
