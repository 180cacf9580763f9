"""The Hurwitz test of a cubic and its Mikhailov hodograph, with NumPy and Matplotlib (Agg).

Usage: /usr/bin/python3 mikhailov.py OUT.png <coefficients
Reads A0 A1 A2 A3 from standard input; w from 0 to 12.9 in steps of 0.1. The hodograph is the
polynomial's value at jw, which NumPy's polyval gives: SciPy has nothing to add here.
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

a = [float(x) for x in sys.stdin.read().split()[:4]]
if not a[1] * a[2] > a[0] * a[3]:
    print("Система неустойчива")
    sys.exit(0)
h = np.polyval(a, 1j * np.arange(130) * 0.1)

fig = plt.figure(figsize=(6.4, 4.8), dpi=100)
plt.plot(h.real, h.imag, "r.")
plt.axis([-15, 2, -6, 3])
plt.grid(True)
plt.xlabel("P")
plt.ylabel("Q")
plt.title("Mikhailov hodograph")
fig.savefig(sys.argv[1])
