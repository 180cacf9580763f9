// window_picture.hpp — what the chart's window is on every desktop: the canvas stretched to 4:3
// with nearest-neighbour sampling and letterboxed, its size at start, Ctrl+S and Ctrl+T. The X11
// window (sdl_window.hpp) has SDL draw it so; the Wayland window (wayland_window.hpp) and the
// Windows window (desktop_chart_window.hpp) draw it themselves with draw_window_picture.
//
// Usage:  const WindowSize size = initial_window_size(desktop_width, desktop_height);
//         draw_window_picture(canvas, pixels, width, height, pitch_in_pixels);
//         save_snapshot_as_seen(canvas, "transient");   // Ctrl+S
//         save_table_beside_snapshots(table, "transient");   // Ctrl+T
// Pixels are 0x00RRGGBB. At 1280 × 960 the picture is the view of chart_view.hpp, pixel for
// pixel; at any size each window pixel shows the canvas pixel under its centre.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/palette.hpp"
#include "graphics/canvas.hpp"
#include "graphics/chart_table.hpp"

// The palette as window pixels, 0x00RRGGBB.
inline constexpr std::array<std::uint32_t, palette.size()> window_colours = [] {
    std::array<std::uint32_t, palette.size()> result{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        result[i] = std::uint32_t(palette[i].r) << 16 | std::uint32_t(palette[i].g) << 8 | palette[i].b;
    return result;
}();

struct WindowSize {
    int width, height;
};

// The largest 4:3 start-up size that leaves a tenth of the desktop free on each axis (for the
// title bar, panels and the rest of the desktop): 1280 × 960, 960 × 720, or else 640 × 480
// (also when the desktop's size is not known, 0 × 0).
WindowSize initial_window_size(int desktop_width, int desktop_height);

// The picture in a window of width × height: black bars around the largest centred 4:3 area,
// the canvas stretched over that.
void draw_window_picture(const Canvas& canvas, std::uint32_t* pixels, int width, int height, int pitch);

// Ctrl+S: the chart as seen saved in the current folder, the outcome on standard error.
void save_snapshot_as_seen(const Canvas& canvas, const std::string& title);

// Ctrl+T: the table behind the chart saved beside its snapshots, named as they are (".csv").
void save_table_beside_snapshots(const ChartTable& table, const std::string& title);
