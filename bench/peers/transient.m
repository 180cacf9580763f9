% transient.m — the step response of the fixed closed loop, with Octave's control package.
% Usage: octave --no-gui --norc -q -W transient.m OUT.png
% The titles are in English: Octave without a display draws through its gnuplot toolkit, which
% drops Cyrillic text.
% The loop: two lags, 1/(0.5 s + 1) and 0.9/(1.2 s + 1), the branches 0.3 + 0.5 between them,
% an integrator, unit negative feedback; t from 0 to 10 s in steps of 0.02.
pkg load control
warning("off", "Octave:gnuplot-graphics");
out = argv(){1};
t = (0:500)' * 0.02;
forward = tf(1, [0.5 1]) * 0.8 * tf(0.9, [1.2 1]) * tf(1, [1 0]);
y = step(feedback(forward, 1), t);
f = figure("visible", "off");
plot(t, ones(size(t)), "g", t, y, "k");
axis([0 10 0 1.4]);
grid on;
xlabel("t, s");
ylabel("X1, X0");
title("Transient response");
print(f, "-dpng", "-S640,480", out);
