// terminal_image.hpp — the chart as a terminal draws it: its size in cells and pixels, the 4:3
// scaling, and the three encodings (a sixel image, a kitty graphics image, a text chart of
// coloured half-block cells). Pure memory: these build bytes, the driver writes them.
//
// Usage:  TerminalGeometry terminal{.columns = 80, .rows = 24, .cell_width = 6, .cell_height = 13};
//         ImageLayout image = fit_image(terminal);          // 4:3, at most 640 × 480
//         std::string sixel = sixel_image(canvas, image);
//         std::string kitty = kitty_image(png_bytes, image);
//         std::string text = text_chart(canvas, fit_text_chart(terminal), TextColours::sgr16);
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

// The picture as a sixel image (DCS … ST): a colour register for each standard colour it uses
// (register k for colour k), then bands of six rows, each filled with its commonest colour and
// its other colours drawn over that.
std::string sixel_image(const Canvas& canvas, const ImageLayout& layout);

// A PNG shown through the kitty graphics protocol, stretched over layout.columns × layout.rows
// cells; the cursor does not move (C=1) and the terminal sends no reply (q=2). Keys at their
// default values are left out.
std::string kitty_image(std::string_view png, const ImageLayout& layout);

// How the terminal shows colours: SGR 30–37/90–97 in front and 40–47/100–107 behind, as every
// terminal emulator does; or as the Linux console does, which shows a bright colour behind a
// cell only as its blink attribute.
enum class TextColours { sgr16, linux_console };
// Rows of cells, two pixels each: a space (both pixels the background colour), "▀" or "▄" (the
// foreground above or below), "█" (both the foreground), with SGR where the colours change; each
// row ended by an SGR reset and CR LF. On the Linux console a bright colour is in front wherever
// the cell's other colour is dark.
std::string text_chart(const Canvas& canvas, const TextChartLayout& layout, TextColours colours);

// A sequence for the terminal outside tmux: wrapped in tmux's passthrough form.
std::string tmux_passthrough(std::string_view sequence);
