# mikhailov.gp — the Mikhailov hodograph from points computed once (data.awk), drawn by gnuplot.
# Usage: gnuplot -e "data='mikhailov.dat'; out='OUT.png'" mikhailov.gp
set terminal pngcairo size 640,480
set output out
set title "Mikhailov hodograph"
set xlabel "P"
set ylabel "Q"
set xrange [-15:2]
set yrange [-6:3]
set grid
unset key
plot data using 1:2 with points pointtype 7 pointsize 0.4 linecolor rgb "red"
