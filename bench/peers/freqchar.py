"""The real part and the amplitude-phase characteristic of W(s), with SciPy and Matplotlib (Agg).

Usage: /usr/bin/python3 freqchar.py OUT.png <input
Reads the choice (1 closed, else open) and A0 A1 A2 A3 B1 B2 B3 from standard input; w from 0 to
10 in steps of 0.01 (from 0.01 when A3 = 0: W has a pole at 0).
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
from scipy import signal

words = sys.stdin.read().split()
choice = int(words[0])
c = [float(x) for x in words[1:8]]
w = np.arange(1001) * 0.01
if c[3] == 0:
    w = w[1:]
w, h = signal.freqs(c[4:7], c[0:4], worN=w)

fig = plt.figure(figsize=(6.4, 4.8), dpi=100)
plt.subplot(1, 2, 1)
plt.plot(w, h.real, "r")
plt.grid(True)
plt.xlabel("w")
plt.ylabel("R")
plt.title("Real part")
plt.subplot(1, 2, 2)
plt.plot(h.real, h.imag, "r")
plt.grid(True)
plt.xlabel("R")
plt.ylabel("I")
plt.title("Amplitude-phase, " + ("closed loop" if choice == 1 else "open loop"))
fig.savefig(sys.argv[1])
