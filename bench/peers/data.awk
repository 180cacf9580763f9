# data.awk — the points of one chart, computed once for the gnuplot peers: the same sweeps and
# formulas as the programs (the transient by the same Euler steps), one point a line.
# Usage: awk -v chart=NAME -f data.awk <build/sample-input/NAME.in >NAME.dat
#   transient  t X0 X1        t from 0 to 10 in steps of 0.02
#   freqchar   w R I          W(jw) for w from 0 to 10 in steps of 0.01 (from 0.01 when A3 = 0)
#   ampphase   w M F          amplitude and phase in degrees, w from 0 to 10 in steps of 0.01
#   mikhailov  P Q            the cubic at jw, w from 0 to 12.9 in steps of 0.1
{ for (f = 1; f <= NF; f++) word[++words] = $f }
END {
  if (chart == "transient") {
    x1 = x2 = x5 = 0
    for (k = 0; k <= 500; k++) {
      t = k * 0.02
      print t, 1, x1
      x2 += (1 - x1 - x2) / 0.5 * 0.02
      x5prev = x5
      x5 += (x2 * 0.8 * 0.9 - x5) / 1.2 * 0.02
      x1 += x5prev * 0.02
    }
  } else if (chart == "freqchar" || chart == "ampphase") {
    if (chart == "freqchar") {
      a0 = word[2]; a1 = word[3]; a2 = word[4]; a3 = word[5]; b1 = word[6]; b2 = word[7]; b3 = word[8]
    } else {
      a0 = 0.18; a1 = 0.9; a2 = 1.2025; a3 = 0.405; b1 = 0; b2 = 0.202; b3 = 0.405
    }
    pi = atan2(0, -1)
    for (k = (a3 == 0 ? 1 : 0); k <= 1000; k++) {
      w = k * 0.01
      dr = a3 - a1 * w * w; di = a2 * w - a0 * w * w * w; nr = b3 - b1 * w * w
      d = dr * dr + di * di
      r = (nr * dr + b2 * w * di) / d
      i = (dr * b2 * w - nr * di) / d
      if (chart == "freqchar") {
        print w, r, i
      } else {
        f = atan2(i, r) * 180 / pi
        if (f > 0) f -= 360
        print w, sqrt(r * r + i * i), f
      }
    }
  } else if (chart == "mikhailov") {
    for (k = 0; k < 130; k++) {
      w = k * 0.1
      print word[4] - word[2] * w * w, (word[3] - word[1] * w * w) * w
    }
  } else {
    print "data.awk: no chart named " chart > "/dev/stderr"
    exit 2
  }
}
