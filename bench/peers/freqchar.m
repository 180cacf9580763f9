% freqchar.m — the real part and the amplitude-phase characteristic of W(s), with Octave's
% control package. Usage: octave --no-gui --norc -q -W freqchar.m OUT.png <input
% Reads the choice (1 closed, else open) and A0 A1 A2 A3 B1 B2 B3 from standard input;
% w from 0 to 10 in steps of 0.01 (from 0.01 when A3 = 0: W has a pole at 0).
pkg load control
warning("off", "Octave:gnuplot-graphics");
out = argv(){1};
choice = fscanf(stdin, "%d", 1);
c = fscanf(stdin, "%f", 7)';
w = (0:1000) * 0.01;
if c(4) == 0
  w = w(2:end);
end
[re, im] = nyquist(tf(c(5:7), c(1:4)), w);
re = re(:);
im = im(:);
f = figure("visible", "off");
subplot(1, 2, 1);
plot(w, re, "r");
grid on;
xlabel("w");
ylabel("R");
title("Real part");
subplot(1, 2, 2);
plot(re, im, "r");
grid on;
xlabel("R");
ylabel("I");
if choice == 1
  title("Amplitude-phase, closed loop");
else
  title("Amplitude-phase, open loop");
end
print(f, "-dpng", "-S640,480", out);
