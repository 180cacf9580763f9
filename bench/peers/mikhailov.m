% mikhailov.m — the Hurwitz test of a cubic and its Mikhailov hodograph, with Octave's control
% package. Usage: octave --no-gui --norc -q -W mikhailov.m OUT.png <coefficients
% Reads A0 A1 A2 A3 from standard input; w from 0 to 12.9 in steps of 0.1.
pkg load control
warning("off", "Octave:gnuplot-graphics");
out = argv(){1};
a = fscanf(stdin, "%f", 4)';
if !isstable(tf(1, a))
  disp("Система неустойчива");
  exit(0);
end
w = (0:129) * 0.1;
h = polyval(a, 1i * w);
f = figure("visible", "off");
plot(real(h), imag(h), "r.");
axis([-15 2 -6 3]);
grid on;
xlabel("P");
ylabel("Q");
title("Mikhailov hodograph");
print(f, "-dpng", "-S640,480", out);
