// ampphase — the amplitude and phase frequency characteristics of one fixed system,
// W(s) = (B2·s + B3) / (A0·s³ + A1·s² + A2·s + A3) with W(0) = 1, plotted one chart above the other.
//
// The sweep: w from 0 while w <= 10, a running sum of 0.01, so 1001 points, the last just below 10.
// Each point is plotted after w has been advanced, 0.01 to the right of where it was computed.
// The phase follows the signs of I and R (strict tests, the constant 3.14) and otherwise keeps
// its previous value, 0 at the first point.
#include <array>
#include <cstdint>
#include <string_view>

#include "plotframe/command_line.hpp"
#include "plotframe/console.hpp"
#include "plotframe/graph.hpp"

Real A0, A1, A2, A3, B1, B2, B3;  // coefficients of the denominator and the numerator
Real w, D, R, I, M, F;            // frequency; |denominator|²; W(jw) as real, imaginary, amplitude, phase
Real Dr, Di, Nr;                  // real and imaginary part of the denominator, real part of the numerator
std::int16_t i;

// Entries 1 to N; the blank entries leave the ticks for M = 0.2 and 0.6 unlabelled.
const std::array<std::string_view, 8> AmplitudeMLabels = {"", "0", " ", "0.4", " ", "0.8", "1.0", "1.2"};
const std::array<std::string_view, 6> FrequencyWLabels = {"", "2", "4", "6", "8", "10"};
const std::array<std::string_view, 4> PhaseFLabels = {"", "0", "-90", "-180"};  // degrees

// What --help says the program is.
const std::string_view about =
    "Plots the amplitude and the phase frequency characteristics of the fixed system\n"
    "W(s) = (0.202·s + 0.405) / (0.18·s³ + 0.9·s² + 1.2025·s + 0.405), for w from 0 to 10.\n"
    "Enter closes the chart.\n";

int main(int argc, char* argv[]) {
    handle_command_line(argc, argv, about);

    // The fixed system
    A0 = 0.18;
    A1 = 0.9;
    A2 = 1.2025;
    A3 = 0.405;
    B1 = 0;
    B2 = 0.202;
    B3 = 0.405;

    // Open the screen
    if (!open_chart_screen(".\\bgi")) return 0;
    SetActivePage(0);

    // Frame of both charts: axes (the F axis runs off the bottom edge), arrowheads, captions,
    // scales, then the titles in red
    SetColor(13);
    Line(40, 20, 40, 90);
    Line(40, 90, 500, 90);
    Line(40, 110, 40, 200);
    Line(40, 120, 500, 120);
    OutTextXY(497, 87, ">");
    OutTextXY(37, 17, "^");
    OutTextXY(37, 107, "^");
    OutTextXY(497, 117, ">");
    OutTextXY(510, 90, "w");
    OutTextXY(510, 120, "w");
    OutTextXY(20, 20, "M");
    OutTextXY(40, 100, "F");
    for (i = 1; i <= 3; i++) {
        Line(37, 90 + 30 * i, 40, 90 + 30 * i);
        OutTextXY(5, 90 + 30 * i, PhaseFLabels[i]);
    }
    for (i = 1; i <= 5; i++) {
        Line(40 + 80 * i, 90, 40 + 80 * i, 93);
        OutTextXY(40 + 80 * i, 100, FrequencyWLabels[i]);
    }
    for (i = 1; i <= 7; i++) {
        Line(37, 100 - 10 * i, 40, 100 - 10 * i);
        OutTextXY(10, 100 - 10 * i, AmplitudeMLabels[i]);
    }
    for (i = 1; i <= 5; i++) {
        Line(40 + 80 * i, 120, 40 + 80 * i, 123);
        OutTextXY(40 + 80 * i, 130, FrequencyWLabels[i]);
    }
    SetColor(4);
    OutTextXY(230, 20, cp866("А Ч Х"));
    OutTextXY(230, 100, cp866("Ф Ч Х"));

    // Sweep: evaluate W(jw) and put it in the table, advance w, plot the point on both charts at once
    table_columns("w (computed at; plotted at w + 0.01)", "M", "F");
    w = 0;
    while (w <= 10) {
        Dr = A3 - A1 * w * w;
        Di = A2 * w - A0 * w * w * w;
        Nr = B3 - B1 * w * w;
        D = Dr * Dr + Di * Di;
        R = (Nr * Dr + B2 * w * Di) / D;
        I = (Dr * B2 * w - Nr * Di) / D;
        M = sqrt(R * R + I * I);
        if (I < 0 && R > 0) F = arctan(I / R);
        if (I < 0 && R < 0) F = arctan(I / R) - 3.14;
        table_row(w, M, F);
        w = w + 0.01;
        PutPixel(40 + round(40 * w), 90 - round(50 * M), 4);
        PutPixel(40 + round(40 * w), 120 - round(19 * F), 4);
    }

    // Wait for Enter, close
    skip_to_line_end();
    CloseGraph();
    return 0;
}
