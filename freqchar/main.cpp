// freqchar — the frequency characteristic of W(s) = (B1·s² + B2·s + B3) / (A0·s³ + A1·s² + A2·s + A3),
// entered as seven coefficients: the real part R(w) on the left, the amplitude-phase curve
// (R, I) on the right, for w from 0 to 10.
//
// W(jw) = (Nr + j·B2·w) / (Dr + j·Di) with Dr = A3 - A1·w², Di = A2·w - A0·w³, Nr = B3 - B1·w²,
// so R = (Nr·Dr + B2·w·Di) / D and I = (Dr·B2·w - Nr·Di) / D with D = Dr² + Di².
// w is a running sum of steps of 0.01 and is advanced before the point is plotted, so each
// point stands 0.01 to the right of the frequency it was computed at.
#include <array>
#include <cstdint>
#include <string_view>

#include "plotframe/command_line.hpp"
#include "plotframe/console.hpp"
#include "plotframe/graph.hpp"

std::int16_t choice;  // 1 closed system, any other value open system; picks the title only
Real A0, A1, A2, A3;  // denominator: A0 of s³ down to A3, the constant term
Real B1, B2, B3;      // numerator: B1 of s² down to B3, the constant term
Real w, D, R, I;      // frequency, squared modulus of the denominator, real and imaginary part
Real Dr, Di, Nr;      // real and imaginary part of the denominator, real part of the numerator
std::int16_t i;

// Scale labels by tick number, entries 1 to the last tick; entry 0 is unused.
const std::array<std::string_view, 9> RealPartRLabels = {"", "-0.2", "0", "0.2", "0.4", "0.6", "0.8", "1.0", "1.2"};
const std::array<std::string_view, 6> RealPartWLabels = {"", "2", "4", "6", "8", "10"};
const std::array<std::string_view, 9> AmpPhaseRLabels = {"", "-0.2", " ", "0.2", "0.4", "0.6", "0.8", "1.0", "1.2"};
const std::array<std::string_view, 5> AmpPhaseILabels = {"", "-0.2", "-0.4", "-0.6", "-0.8"};

// What --help says the program is.
const std::string_view about =
    "Asks whether the system is closed or open and for the seven coefficients of\n"
    "W(s) = (B1·s² + B2·s + B3) / (A0·s³ + A1·s² + A2·s + A3), then plots the real part\n"
    "of W(jw) and the amplitude-phase characteristic for w from 0 to 10.\n"
    "The dialogue is in Russian; Enter closes the chart.\n";

int main(int argc, char* argv[]) {
    handle_command_line(argc, argv, about);

    // Dialogue: the system type, then the seven coefficients (one per line or several to a line)
    write_text(cp866("Выберите систему:"));
    write_line_end();
    write_text(cp866("1.Замкнутая"));
    write_line_end();
    write_text(cp866("2.Разомкнутая"));
    write_line_end();
    choice = std::int16_t(read_integer());
    skip_to_line_end();
    write_text(cp866("Введите коэффициенты A0,A1,A2,A3,B1,B2,B3 - по одному коэф. на строчке"));
    write_line_end();
    A0 = read_real();
    A1 = read_real();
    A2 = read_real();
    A3 = read_real();
    B1 = read_real();
    B2 = read_real();
    B3 = read_real();
    skip_to_line_end();

    // Open the screen
    if (!open_chart_screen(".\\bgi")) return 0;
    SetActivePage(0);

    // Chart frames: axes, arrow heads, axis letters, then the scales
    SetColor(13);
    Line(40, 30, 40, 180);
    Line(40, 160, 320, 160);
    Line(370, 40, 370, 110);
    Line(320, 60, 590, 60);
    OutTextXY(587, 57, ">");
    OutTextXY(367, 37, "^");
    OutTextXY(37, 27, "^");
    OutTextXY(317, 157, ">");
    OutTextXY(330, 160, "w");
    OutTextXY(40, 20, "R");
    OutTextXY(600, 60, "R");
    OutTextXY(350, 30, "I");
    for (i = 1; i <= 8; i++) {
        Line(37, 200 - 20 * i, 40, 200 - 20 * i);
        OutTextXY(2, 200 - 20 * i, RealPartRLabels[std::size_t(i)]);
    }
    for (i = 1; i <= 5; i++) {
        Line(40 + 50 * i, 160, 40 + 50 * i, 163);
        OutTextXY(40 + 50 * i, 170, RealPartWLabels[std::size_t(i)]);
    }
    for (i = 1; i <= 8; i++) {
        Line(300 + 35 * i, 60, 300 + 35 * i, 63);
        OutTextXY(290 + 35 * i, 50, AmpPhaseRLabels[std::size_t(i)]);
    }
    for (i = 1; i <= 4; i++) {
        Line(367, 60 + 10 * i, 370, 60 + 10 * i);
        OutTextXY(330, 55 + 10 * i, AmpPhaseILabels[std::size_t(i)]);
    }

    // Title and captions
    SetColor(4);
    if (choice == 1)
        OutTextXY(210, 5, cp866("ЗАМКНУТАЯ САР"));
    else
        OutTextXY(210, 5, cp866("РАЗОМКНУТАЯ САР"));
    OutTextXY(70, 15, cp866("Вещественная часть"));
    OutTextXY(70, 30, cp866("частотной хар-ки"));
    OutTextXY(450, 20, cp866("АФЧХ"));

    // Sweep: evaluate each point and put it in the table, advance w, plot the point on both charts
    // at once. With A3 = 0 the denominator vanishes at w = 0, so the sweep starts one step later.
    table_columns("w (computed at; plotted at w + 0.01)", "R", "I");
    if (A3 == 0)
        w = 0.01;
    else
        w = 0;
    while (w <= 10) {
        Dr = A3 - A1 * w * w;
        Di = A2 * w - A0 * w * w * w;
        Nr = B3 - B1 * w * w;
        D = Dr * Dr + Di * Di;
        R = (Nr * Dr + B2 * w * Di) / D;
        I = (Dr * B2 * w - Nr * Di) / D;
        table_row(w, R, I);
        w = w + 0.01;
        PutPixel(40 + round(25 * w), 160 - round(100 * R), 4);
        PutPixel(370 + round(175 * R), 60 - round(50 * I), 4);
    }

    // Wait for Enter, close
    skip_to_line_end();
    CloseGraph();
    return 0;
}
