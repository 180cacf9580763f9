// terminal_chart.hpp — the chart drawn in the terminal in a form already chosen (a kitty image, a
// sixel image, a text chart): below the dialogue, at the cursor, the cursor then on the line
// below it; drawn again in place when the canvas changes, and afresh at the top when the
// terminal changes its size. Inside tmux the images pass through to the outer terminal at the
// pane's place there. Which form, and a cell's size, are the caller's (terminal_chart_driver.cpp).
//
// Usage:  CellPixels cell = cell_pixels(terminal_size(), answers);
//         auto chart = make_terminal_chart(PictureKind::sixel, cell, std::nullopt, canvas);
// Errors: a failed write to the terminal, or memory that ran out while the picture was made, is
// reported by close() and finish_at_exit(). Limits: a sixel image whose cell size nobody told
// has its rows guessed (8 × 16 cells); outside tmux the terminal then places the cursor.
#pragma once

#include <memory>
#include <optional>

#include "graphics/canvas.hpp"
#include "graphics/drivers/chart_driver.hpp"
#include "graphics/drivers/terminal/terminal_probe.hpp"
#include "platform/console_io.hpp"

enum class PictureKind { kitty, sixel, text };

// A cell's size in pixels, where someone said it: the terminal's own record of its size (the
// pseudo-terminal's pixels over its cells), else its answer for a cell (CSI 16 t), else its
// window's (CSI 14 t) over its cells. Sizes no terminal has are not believed.
struct CellPixels {
    int width = 0, height = 0;  // 0 × 0: not known
    bool known() const { return width > 0; }
};

CellPixels cell_pixels(const TerminalSize& size, const TerminalAnswers& answers = {});

// tmux: the pane the images pass through from, inside tmux; nullopt elsewhere.
std::unique_ptr<ChartDriver> make_terminal_chart(PictureKind kind, CellPixels cell, std::optional<TmuxPane> tmux,
                                                 const Canvas& canvas);
