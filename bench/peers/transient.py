"""The step response of the fixed closed loop, with SciPy and Matplotlib (Agg).

Usage: /usr/bin/python3 transient.py OUT.png
The loop: two lags, 1/(0.5 s + 1) and 0.9/(1.2 s + 1), the branches 0.3 + 0.5 between them, an
integrator, unit negative feedback; t from 0 to 10 s in steps of 0.02.
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
from scipy import signal

# Forward path 0.72 / (s (0.5 s + 1) (1.2 s + 1)); closed: num / (den + num).
num = [0.72]
den = np.polymul([1, 0], np.polymul([0.5, 1], [1.2, 1]))
t = np.arange(501) * 0.02
t, y = signal.step(signal.lti(num, np.polyadd(den, num)), T=t)

fig = plt.figure(figsize=(6.4, 4.8), dpi=100)
plt.plot(t, np.ones_like(t), "g", t, y, "k")
plt.axis([0, 10, 0, 1.4])
plt.grid(True)
plt.xlabel("t, s")
plt.ylabel("X1, X0")
plt.title("Transient response")
fig.savefig(sys.argv[1])
