// terminal_chart_driver.hpp — the chart drawn inside the terminal the program runs in: a kitty
// graphics image, a sixel image, or a text chart of coloured half-block cells.
//
// Usage:  auto driver = open_terminal_chart_driver({"mikhailov", canvas});  // asks the terminal
//         auto forced = open_sixel_chart_driver({"mikhailov", canvas});     // no questions
// The picture goes below the dialogue, at the cursor; the cursor then stands on the line below
// it, where it stays when the chart closes. Enter ends the wait for Enter; other keys typed at
// the chart are dropped (not echoed into it), except Ctrl-C, Ctrl-D and Ctrl-Z, which the
// console's reader gets as usual; once standard input has ended nothing else could end the wait,
// so it ends at once. A chart whose wait was skipped (the Enter read with the input before it)
// is drawn when it closes. When the terminal changes its size while the chart shows, the screen
// is cleared and the chart drawn again at the top at the new size, the cursor below it.
// The picture kind: the best the terminal answers to (kitty, then sixel, else text), in cells
// of the size the terminal tells (8 × 16 where it tells none: a sixel image's rows are then a
// guess, and the cursor goes below where the terminal leaves it, on its last row). Inside tmux
// the images go through tmux's passthrough when the pane allows it, placed by the pane's place
// on the outer screen in the pane's last rows but one (tmux does not see the image, so it could
// not keep one that scrolls; an older kitty image is taken off); otherwise tmux gets the text
// chart. TERM=linux (the Linux console) is asked nothing and gets the text chart in the colours
// the console shows; so is a console that cannot give answers back (console_io.hpp's answer
// mode), which gets the text chart.
// Errors: open_terminal_chart_driver returns nullptr when standard input or output is not a
// terminal or TERM is "dumb". A failed write to the terminal is reported by close() and
// finish_at_exit().
// Limits: the typed-ahead keys that the question to the terminal reads are given back to the
// console (pending_input.hpp). The policy is here; the drawing is terminal_chart.hpp's, the
// keys terminal_chart_keys.hpp's.
#pragma once

#include <memory>

#include "graphics/drivers/chart_driver.hpp"

std::unique_ptr<ChartDriver> open_terminal_chart_driver(const ChartRequest& request);
std::unique_ptr<ChartDriver> open_kitty_chart_driver(const ChartRequest& request);
std::unique_ptr<ChartDriver> open_sixel_chart_driver(const ChartRequest& request);
std::unique_ptr<ChartDriver> open_text_chart_driver(const ChartRequest& request);
