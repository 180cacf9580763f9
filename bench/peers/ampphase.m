% ampphase.m — the amplitude and phase characteristics of the fixed W(s), with Octave's control
% package. Usage: octave --no-gui --norc -q -W ampphase.m OUT.png
% W(s) = (0.202 s + 0.405) / (0.18 s³ + 0.9 s² + 1.2025 s + 0.405); w from 0 to 10 in steps of 0.01.
pkg load control
warning("off", "Octave:gnuplot-graphics");
out = argv(){1};
w = (0:1000) * 0.01;
[mag, pha] = bode(tf([0.202 0.405], [0.18 0.9 1.2025 0.405]), w);
f = figure("visible", "off");
subplot(2, 1, 1);
plot(w, mag(:), "r");
grid on;
ylabel("M");
title("Amplitude");
subplot(2, 1, 2);
plot(w, pha(:), "r");
grid on;
xlabel("w");
ylabel("F, degrees");
title("Phase");
print(f, "-dpng", "-S640,480", out);
