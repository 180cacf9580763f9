// terminal_picture.hpp — the chart as a terminal shows it: its size in cells and pixels, and the
// canvas scaled to that size, which the sixel image, the kitty image and the text chart are
// made of. Pure memory.
//
// Usage:  TerminalGeometry terminal{.columns = 80, .rows = 24, .cell_width = 6, .cell_height = 13};
//         ImageLayout image = fit_image(terminal);          // 4:3, at most 640 × 480
//         ScaledChart picture = scale_chart(canvas, image.width, image.height);
// The picture is the 640 × 200 canvas at 4:3 (each canvas row 2.4 times as tall as a column is
// wide), at most 640 × 480 pixels, fitted down to the terminal with a row left below it for the
// cursor. Scaling is nearest-neighbour; where the scale drops pixels, a picture pixel whose
// nearest canvas pixel is the background (the canvas's most common colour) shows the most
// common other colour among the canvas pixels whose centres fall inside it, so one-pixel curves
// stay visible.
// Errors: std::bad_alloc when memory runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/canvas.hpp"

inline constexpr int sixel_band = 6;  // a sixel is a column of 6 pixels

struct TerminalGeometry {
    int columns = 80, rows = 25;
    int cell_width = 8, cell_height = 16;  // pixels of one character cell
};

struct ImageLayout {
    int width = 0, height = 0;   // the picture in pixels (sixel), or the area kitty fills
    int columns = 0, rows = 0;   // the cells it covers
};

// A sixel picture: the largest 4:3 size up to 640 × 480 that fits, its height a whole number of
// sixel bands (6 pixels).
ImageLayout fit_image(const TerminalGeometry& terminal);
// A kitty placement: the cells fit_image's picture covers, with the rows that bring their area
// nearest to 4:3. The terminal stretches the image over them: each canvas pixel keeps at least
// one screen pixel when the terminal has room for 640 columns.
ImageLayout fit_kitty_cells(const TerminalGeometry& terminal);

struct TextChartLayout {
    int columns = 0, rows = 0;  // cells; the picture is columns × 2·rows pixels
};
// The largest 4:3 text chart that fits (half a cell is one pixel), at most 640 columns.
TextChartLayout fit_text_chart(const TerminalGeometry& terminal);

// The canvas scaled to width × height pixels as described above, as colour numbers. Rows that
// show the same canvas pixels (scaled up, each canvas row is 2 or 3 picture rows) are kept once.
struct ScaledChart {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // the distinct rows, width pixels each
    std::vector<std::size_t> row_of;   // picture row → its distinct row
    const std::uint8_t* row(int y) const { return pixels.data() + row_of[std::size_t(y)] * std::size_t(width); }
    int at(int x, int y) const { return row(y)[x]; }
};
ScaledChart scale_chart(const Canvas& canvas, int width, int height);
