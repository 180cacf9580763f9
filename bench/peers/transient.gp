# transient.gp — the step response from points computed once (data.awk), drawn by gnuplot.
# Usage: gnuplot -e "data='transient.dat'; out='OUT.png'" transient.gp
set terminal pngcairo size 640,480
set output out
set title "Transient response"
set xlabel "t, s"
set ylabel "X1, X0"
set xrange [0:10]
set yrange [0:1.4]
set grid
unset key
plot data using 1:2 with lines linecolor rgb "green", \
     data using 1:3 with lines linecolor rgb "black"
