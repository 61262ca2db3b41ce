#!/usr/bin/python3
"""Reference for bench_cascade: scipy.signal.sosfreqz over the same sections
and frequencies, then 20*log10|H|. Reads the sections (b0 b1 b2 A1 A2 per
line, A with the DSP's sign) from stdin; prints seconds per evaluation."""
import math
import sys
import timeit

import numpy as np
from scipy import signal

rows = [list(map(float, line.split())) for line in sys.stdin if line.strip()]
sos = np.array([[b0, b1, b2, 1.0, -a1, -a2] for b0, b1, b2, a1, a2 in rows])
r = 10 ** (math.log10(2000.0) * 0.001)
freqs = 10.0 * r ** np.arange(1000)
w = 6.283185307179586 * freqs / 48000.0


def evaluate():
    _, h = signal.sosfreqz(sos, worN=w)
    return 20.0 * np.log10(np.abs(h))


evaluate()
n = 2000
best = min(timeit.repeat(evaluate, number=n, repeat=5)) / n
print(f"{best:.9e}")
