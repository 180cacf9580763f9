"""The amplitude and phase characteristics of the fixed W(s), with SciPy and Matplotlib (Agg).

Usage: /usr/bin/python3 ampphase.py OUT.png
W(s) = (0.202 s + 0.405) / (0.18 s³ + 0.9 s² + 1.2025 s + 0.405); w from 0 to 10 in steps of 0.01.
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
from scipy import signal

w, h = signal.freqs([0.202, 0.405], [0.18, 0.9, 1.2025, 0.405], worN=np.arange(1001) * 0.01)

fig = plt.figure(figsize=(6.4, 4.8), dpi=100)
plt.subplot(2, 1, 1)
plt.plot(w, np.abs(h), "r")
plt.grid(True)
plt.ylabel("M")
plt.title("Amplitude")
plt.subplots_adjust(hspace=0.35)
plt.subplot(2, 1, 2)
plt.plot(w, np.degrees(np.unwrap(np.angle(h))), "r")
plt.grid(True)
plt.xlabel("w")
plt.ylabel("F, degrees")
plt.title("Phase")
fig.savefig(sys.argv[1])
