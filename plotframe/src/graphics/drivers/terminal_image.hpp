// terminal_image.hpp — the chart as a terminal draws it: its size in cells and pixels, the 4:3
// scaling, and the three encodings (a sixel image, a kitty graphics image, a text chart of
// coloured half-block cells). Pure memory: these build bytes, the driver writes them.
//
// Usage:  TerminalGeometry terminal{.columns = 80, .rows = 24, .cell_width = 6, .cell_height = 13};
//         ImageLayout image = fit_image(terminal);          // 4:3, at most 640 × 480
//         std::string sixel = sixel_image(canvas, image);
//         std::string kitty = kitty_image(png_bytes, image);
//         std::string text = text_chart(canvas, fit_text_chart(terminal));
// The picture is the 640 × 200 canvas at 4:3 (each canvas row 2.4 times as tall as a column is
// wide), at most 640 × 480 pixels, fitted down to the terminal with a row left below it for the
// cursor. Scaling is nearest-neighbour; where the scale drops pixels, a picture pixel whose
// nearest canvas pixel is the background (the canvas's most common colour) shows the most
// common other colour among the canvas pixels whose centres fall inside it, so one-pixel curves
// stay visible.
// Errors: std::bad_alloc when memory runs out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/canvas.hpp"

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

// The canvas scaled to width × height pixels as described above: colour numbers, row-major.
std::vector<std::uint8_t> scale_chart(const Canvas& canvas, int width, int height);

// The picture as a sixel image (DCS … ST): a colour register for each standard colour it uses
// (register k for colour k), then bands of six rows, each filled with its commonest colour and
// its other colours drawn over that.
std::string sixel_image(const Canvas& canvas, const ImageLayout& layout);

// A PNG shown through the kitty graphics protocol, stretched over layout.columns × layout.rows
// cells; the cursor does not move (C=1) and the terminal sends no reply (q=2).
std::string kitty_image(std::string_view png, const ImageLayout& layout);

// Rows of "▀" cells (foreground the upper pixel, background the lower one, SGR 30–37/90–97 and
// 40–47/100–107), each row ended by an SGR reset and CR LF.
std::string text_chart(const Canvas& canvas, const TextChartLayout& layout);

// A sequence for the terminal outside tmux: wrapped in tmux's passthrough form.
std::string tmux_passthrough(std::string_view sequence);
