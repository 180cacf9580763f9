# freqchar.gp — the real part and the amplitude-phase characteristic from points computed once
# (data.awk), drawn by gnuplot. Usage: gnuplot -e "data='freqchar.dat'; out='OUT.png'" freqchar.gp
set terminal pngcairo size 640,480
set output out
set grid
unset key
set multiplot layout 1,2
set title "Real part"
set xlabel "w"
set ylabel "R"
plot data using 1:2 with lines linecolor rgb "red"
set title "Amplitude-phase"
set xtics 0.2
set xlabel "R"
set ylabel "I"
plot data using 2:3 with lines linecolor rgb "red"
unset multiplot
