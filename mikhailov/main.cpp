// mikhailov — the stability of a third-order system from its characteristic polynomial
// A0·s³ + A1·s² + A2·s + A3, by the Hurwitz condition A1·A2 > A0·A3.
//
// An unstable system or one on the boundary gets a message and the offer to enter new
// coefficients (answer Y); a system that passes is shown as its Mikhailov hodograph: the value
// P + jQ of the polynomial at s = jw, for w = 0 to 12.9 in steps of 0.1, one red dot per point.
#include <array>
#include <cstdint>
#include <string_view>

#include "plotframe/command_line.hpp"
#include "plotframe/console.hpp"
#include "plotframe/graph.hpp"

Real A0, A1, A2, A3, w, P, Q;
char answer;  // first character of the reply to the repeat question, code page 866
std::int16_t i;

const std::array<std::string_view, 19> HodographPLabels = {
    "", "-15", "-14", "-13", "-12", "-11", "-10", "-9", "-8", "-7",
    "-6", "-5", "-4", "-3", "-2", "-1", " ", "1", "2"};  // entries 1 to 18: P = -15 to 2
const std::array<std::string_view, 11> HodographQLabels = {
    "", "3", "2", "1", " ", "-1", "-2", "-3", "-4", "-5", "-6"};  // entries 1 to 10: Q = 3 to -6

// What --help says the program is.
const std::string_view about =
    "Asks for the coefficients of the polynomial A0·s³ + A1·s² + A2·s + A3, tests the\n"
    "system for stability by the Hurwitz condition A1·A2 > A0·A3, and shows a system\n"
    "that passes as its Mikhailov hodograph, for w from 0 to 12.9.\n"
    "The dialogue is in Russian; Enter closes the chart.\n";

int main(int argc, char* argv[]) {
    handle_command_line(argc, argv, about);

    // Dialogue: coefficients and stability test, again while the answer is Y
    for (;;) {
        write_text(cp866("Введите коэффициенты A0,A1,A2,A3 - по одному коэф. на строчке"));
        write_line_end();
        A0 = read_real();
        A1 = read_real();
        A2 = read_real();
        A3 = read_real();
        skip_to_line_end();
        if (A1 * A2 < A0 * A3) {
            write_text(cp866("Система неустойчива"));
            write_line_end();
        } else if (A1 * A2 == A0 * A3) {  // exact: products differing in the last digit are unequal
            write_text(cp866("Система находится на границе устойчивости"));
            write_line_end();
        } else {
            break;  // the system passes: on to the hodograph
        }
        write_text(cp866("Будете еще вводить коэффициенты?(Y/N)"));
        write_line_end();
        answer = read_char();  // an empty reply reads as the line end, so the skip waits for one more line
        skip_to_line_end();
        if (answer != 'Y') return 0;
    }

    // Open the screen; the driver directory is one blank
    if (!open_chart_screen(" ")) return 0;
    SetActivePage(0);

    // Chart frame: axes through the origin (500, 100), arrowheads, axis letters, scales
    SetColor(13);
    Line(500, 40, 500, 180);
    Line(10, 100, 600, 100);
    OutTextXY(597, 97, ">");
    OutTextXY(497, 37, "^");
    OutTextXY(620, 100, "P");
    OutTextXY(520, 30, "Q");
    for (i = 1; i <= 10; i++) {
        Line(497, 52 + 12 * i, 500, 52 + 12 * i);
        OutTextXY(480, 52 + 12 * i, HodographQLabels[std::size_t(i)]);
    }
    for (i = 1; i <= 18; i++) {
        Line(20 + 30 * i, 100, 20 + 30 * i, 103);
        OutTextXY(13 + 30 * i, 110, HodographPLabels[std::size_t(i)]);
    }

    // Title
    SetColor(4);
    OutTextXY(150, 15, cp866("Годограф Михайлова"));

    // Sweep: 130 points, each put in the table and plotted at once. w is a running sum of 0.1, which stays just
    // below 13 after 130 additions, so the count of points ends the sweep after w = 12.9.
    table_columns("w", "P", "Q");
    w = 0;
    for (i = 1; i <= 130; i++) {
        P = A3 - A1 * w * w;
        Q = (A2 - A0 * w * w) * w;
        table_row(w, P, Q);
        w = w + 0.1;
        PutPixel(500 + round(30 * P), 100 - round(12 * Q), 4);
    }

    // Wait for Enter, close
    skip_to_line_end();
    CloseGraph();
    return 0;
}
