// stepsecond — the step response of K / (T·s + 1)², a throwaway fifth program: tests/fifth_program/run
// adds it to a scratch copy of the tree, as a newcomer adds a program, to show that the build,
// the manual pages, the package and the tests follow the list.
//
// Two first-order lags in a row, integrated by Euler's rule with a step of T/100 for t from 0 to
// 10·T: x1 approaches K, x2 (the output) approaches x1.
#include <cstdint>
#include <string_view>

#include "plotframe/command_line.hpp"
#include "plotframe/console.hpp"
#include "plotframe/graph.hpp"

Real K, T, x1, x2, t, dt;
std::int16_t i;

// What --help says the program is.
const std::string_view about =
    "Asks for the gain K and the time constant T and plots the step response of\n"
    "K / (T·s + 1)² for t from 0 to 10·T.\n"
    "The dialogue is in Russian; Enter closes the chart.\n";

int main(int argc, char* argv[]) {
    handle_command_line(argc, argv, about);

    write_text(cp866("Введите K и T"));
    write_line_end();
    K = read_real();
    T = read_real();
    skip_to_line_end();

    if (!open_chart_screen("")) return 0;
    SetActivePage(0);

    // Axes: t to the right from (40, 180), h upwards, 140 pixels for K
    SetColor(13);
    Line(40, 20, 40, 180);
    Line(40, 180, 600, 180);
    OutTextXY(610, 180, "t");
    OutTextXY(20, 20, "h");
    SetColor(4);
    OutTextXY(250, 5, cp866("Переходная характеристика"));

    x1 = 0;
    x2 = 0;
    t = 0;
    dt = T / 100;
    for (i = 0; i <= 1000; i++) {
        PutPixel(40 + round(Real(i) * 0.55), 180 - round(140 * x2 / K), 4);
        x1 = x1 + (K - x1) * dt / T;
        x2 = x2 + (x1 - x2) * dt / T;
        t = t + dt;
    }

    skip_to_line_end();
    CloseGraph();
    return 0;
}
