# ampphase.gp — the amplitude and phase characteristics from points computed once (data.awk),
# drawn by gnuplot. Usage: gnuplot -e "data='ampphase.dat'; out='OUT.png'" ampphase.gp
set terminal pngcairo size 640,480
set output out
set grid
unset key
set multiplot layout 2,1
set title "Amplitude"
set ylabel "M"
set ytics 0.2
plot data using 1:2 with lines linecolor rgb "red"
set title "Phase"
set xlabel "w"
set ylabel "F, degrees"
set ytics 45
plot data using 1:3 with lines linecolor rgb "red"
unset multiplot
