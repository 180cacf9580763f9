// transient — the step response of a fixed closed-loop system, plotted as it is simulated,
// then tabulated at every whole second in a coloured text window.
//
// The loop: eps = X0 - X1 → first lag (gain 1, 0.5 s) → X2 → branches 0.3 and 0.5 → second lag
// (gain 0.9, 1.2 s) → X5 → integrator → X1, with unit negative feedback. Forward Euler steps of
// 0.02 s while t <= 10; t is a running sum, so the samples at 5 s and later fall one step late.
#include <array>
#include <cstdint>
#include <string_view>

#include "plotframe/command_line.hpp"
#include "plotframe/console.hpp"
#include "plotframe/graph.hpp"

Real t, X0, X1, eps, X2, dX2, X3, X4, X5, dX5, X5prev;
std::array<Real, 11> X1Samples;  // entries 1 to 10: X1 at the whole seconds
std::int16_t i;

const std::array<std::string_view, 6> TransientXLabels = {"", "0.2", "0.4", "0.6", "0.8", "1.0"};  // entries 1 to 5
const std::array<std::string_view, 11> TransientTLabels = {"0", "1", "2", "3", "4", "5",
                                                           "6", "7", "8", "9", "10"};

// What --help says the program is.
const std::string_view about =
    "Plots the step response of a fixed closed-loop control system, the input X0 and\n"
    "the output X1 for t from 0 to 10 s, then lists X1 at every whole second with X0\n"
    "and the final error eps in a coloured text window until a key is pressed.\n"
    "Enter closes the chart.\n";

int main(int argc, char* argv[]) {
    handle_command_line(argc, argv, about);

    // Console set-up, then open the screen
    use_text_console();
    if (!open_chart_screen(".\\bgi")) return 0;

    // Chart frame: axes, arrowheads, captions, scales, dotted grid, title
    SetColor(13);
    Line(40, 50, 40, 170);
    Line(40, 170, 350, 170);
    OutTextXY(347, 167, ">");
    OutTextXY(37, 50, "^");
    OutTextXY(330, 177, "t ,sek");
    OutTextXY(10, 40, "X1,X0");
    for (i = 1; i <= 5; i++) {
        Line(37, 170 - 18 * i, 42, 170 - 18 * i);
        OutTextXY(10, 170 - 18 * i, TransientXLabels[i]);
    }
    for (i = 0; i <= 10; i++) {
        Line(40 + 25 * i, 167, 40 + 25 * i, 172);
        OutTextXY(40 + 25 * i, 177, TransientTLabels[i]);
    }
    SetLineStyle(1, 0, 1);
    for (i = 1; i <= 5; i++) Line(42, 170 - 18 * i, 290, 170 - 18 * i);
    for (i = 0; i <= 10; i++) Line(40 + 25 * i, 167, 40 + 25 * i, 70);
    SetTextStyle(0, 0, 2);
    SetColor(4);
    OutTextXY(150, 15, cp866("Переходный процесс в "));

    // Simulation: one Euler step per pass, plotted at once and put in the table, sampled at the
    // whole seconds
    table_columns("t", "X1", "X0");
    X0 = 1;
    X1 = X2 = X3 = X4 = X5 = t = 0;
    i = 1;
    while (t <= 10) {
        eps = X0 - X1;
        dX2 = (eps - X2) / 0.5;
        X2 = dX2 * 0.02 + X2;
        X3 = X2 * 0.3;
        X4 = X2 * 0.5;
        X5prev = X5;
        dX5 = ((X3 + X4) * 0.9 - X5) / 1.2;
        X5 = dX5 * 0.02 + X5;
        X1 = X5prev * 0.02 + X1;
        PutPixel(40 + round(25 * t), 80, 2);
        PutPixel(40 + round(25 * t), 170 - round(90 * X1), 8);
        table_row(t, X1, X0);
        t = t + 0.02;
        if (trunc(t) == i) {
            X1Samples[std::size_t(i)] = X1;
            i = std::int16_t(i + 1);
        }
    }

    // Wait for Enter, close
    skip_to_line_end();
    CloseGraph();

    // Data report in a blue window; the eps line white on magenta
    set_text_window(20, 5, 60, 20);
    set_background(1);
    clear_window();
    move_cursor(10, 5);
    high_intensity();
    write_text(cp866("Данные!"));
    write_line_end();
    for (i = 1; i <= 10; i++) {
        write_text("   t=");
        write_integer(i);
        write_text("", 3);
        write_text("X1[");
        write_integer(i);
        write_text("]=");
        write_real(X1Samples[std::size_t(i)], 5, 4);
        write_text("", 3);
        write_text("X0=");
        write_real(X0, 3, 1);
        write_line_end();
    }
    set_attribute(95);
    write_line_end();
    write_text("", 3);
    write_text("eps=");
    write_real(eps, 8, 6);
    write_line_end();
    while (!key_pressed()) {
    }
    return 0;
}
