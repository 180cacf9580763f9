// terminal_chart_driver.cpp — which picture the terminal gets: the question to the terminal (or
// none, where it could not answer or would show the question), the form its answers allow, and
// a cell's size; the chart itself is drawn by terminal_chart.cpp.
#include "graphics/drivers/terminal/terminal_chart_driver.hpp"

#include <optional>

#include "console/console.hpp"
#include "graphics/drivers/terminal/terminal_chart.hpp"
#include "graphics/drivers/terminal/terminal_probe.hpp"
#include "platform/console_io.hpp"
#include "platform/pending_input.hpp"
#include "platform/terminal_kind.hpp"
#include "process/signals.hpp"

std::unique_ptr<ChartDriver> open_terminal_chart_driver(const ChartRequest& request) {
    const TerminalKind& terminal = terminal_kind();
    if (!input_is_terminal() || !output_is_terminal() || terminal.dumb) return nullptr;
    PictureKind kind = PictureKind::text;
    CellPixels cell = cell_pixels(terminal_size());
    const bool tmux = terminal.inside_tmux;
    const TmuxPane pane = tmux ? ask_tmux_pane(terminal.tmux_pane) : TmuxPane{};
    const bool passthrough = pane.passthrough;
    // The Linux console shows text only; tmux without passthrough has the text chart too, and
    // so has a console that cannot give answers back.
    flush_console_output();
    if (!terminal.linux_console && (!tmux || passthrough) && enter_answer_mode()) {
        // Typed-ahead keys are read with the answers: all of them go back to the console.
        ProbeOptions options;
        options.ask_kitty = passthrough || !terminal.behind_multiplexer;
        options.through_tmux = passthrough;
        options.ask_pixels = !tmux && !cell.known();
        const TerminalAnswers answers = probe_terminal(options);
        leave_key_mode();
        give_back_input(answers.other_input);
        if (answers.interrupted) check_interrupt();
        if (answers.kitty) kind = PictureKind::kitty;
        else if (answers.sixel) kind = PictureKind::sixel;
        cell = cell_pixels(terminal_size(), answers);
    }
    return make_terminal_chart(kind, cell, passthrough ? std::optional(pane) : std::nullopt, request.canvas);
}

namespace {
// Named by PLOTFRAME_DRIVER: inside tmux the images go through it, as asked.
std::optional<TmuxPane> forced_tmux_pane() {
    const TerminalKind& terminal = terminal_kind();
    if (!terminal.inside_tmux) return std::nullopt;
    return ask_tmux_pane(terminal.tmux_pane);
}
}  // namespace

std::unique_ptr<ChartDriver> open_kitty_chart_driver(const ChartRequest& request) {
    return make_terminal_chart(PictureKind::kitty, cell_pixels(terminal_size()), forced_tmux_pane(), request.canvas);
}

std::unique_ptr<ChartDriver> open_sixel_chart_driver(const ChartRequest& request) {
    return make_terminal_chart(PictureKind::sixel, cell_pixels(terminal_size()), forced_tmux_pane(), request.canvas);
}

std::unique_ptr<ChartDriver> open_text_chart_driver(const ChartRequest& request) {
    return make_terminal_chart(PictureKind::text, cell_pixels(terminal_size()), std::nullopt, request.canvas);
}
