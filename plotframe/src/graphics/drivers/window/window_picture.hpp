// window_picture.hpp — what the chart's window is on every desktop: the canvas stretched to 4:3
// with nearest-neighbour sampling and letterboxed, its size at start on a screen of a given
// scale, Ctrl+S and Ctrl+T. The X11 window (sdl_window.hpp), the Wayland window
// (wayland_window.hpp) and the Windows window (desktop_chart_window.hpp) all draw it with
// draw_window_picture, so the three show the same device pixels at the same size.
//
// Usage:  const int scale = desktop_scale(resource_string, std::getenv("GDK_SCALE"), std::getenv("QT_SCALE_FACTOR"));
//         const WindowSize size = initial_window_size(usable_width, usable_height, scale);
//         draw_window_picture(canvas, pixels, width, height, pitch_in_pixels);
//         const WindowPictureLayout layout = window_picture_layout(width, height);  // which pixels show what
//         notice.show(save_snapshot_as_seen(canvas, "transient"));   // Ctrl+S (window_notice.hpp)
//         notice.show(save_table_beside_snapshots(table, "transient"));   // Ctrl+T
// Pixels are 0x00RRGGBB, in device pixels. At 1280 × 960 the picture is the view of
// chart_view.hpp, pixel for pixel; at any size each device pixel shows the canvas pixel under
// its centre, so each canvas pixel is a block of whole device pixels, and none is lost where the
// 4:3 area is at least 640 pixels wide.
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

// The desktop's integer scale as GTK and Qt programs take it on X11: GDK_SCALE where it is a
// whole number from 1 on; else Xft.dpi of the X resources (the root window's RESOURCE_MANAGER
// text, "Xft.dpi:\t192" lines) over 96, times QT_SCALE_FACTOR, rounded to the nearest whole
// number with halves down (Xft.dpi 144 alone, a 150 % text size, stays 1). Missing or unreadable
// values count as 1; the result is 1 to 8. Any argument may be null.
int desktop_scale(const char* x_resources, const char* gdk_scale, const char* qt_scale_factor);

// The largest 4:3 start-up size up to the view (1280 × 960) times the scale, in steps of
// 320 × 240, that leaves a tenth of the usable desktop free on each axis (for the title bar,
// panels and the rest of the desktop): at scale 1 1280 × 960, 960 × 720, or else 640 × 480
// (also when the desktop's size is not known, 0 × 0).
WindowSize initial_window_size(int desktop_width, int desktop_height, int scale = 1);

// Where the canvas lies in a drawing area of width × height device pixels, and which of them
// each canvas pixel covers: the largest centred 4:3 area (black bars on the other two sides);
// canvas column c covers the area's columns column_starts[c] .. column_starts[c + 1] - 1, canvas
// row r its rows row_starts[r] .. row_starts[r + 1] - 1 (counted from the area's corner; none
// where the area is narrower than the canvas and the pixel falls between two centres).
struct WindowPictureLayout {
    int x, y, width, height;
    std::array<int, Canvas::width + 1> column_starts;
    std::array<int, Canvas::height + 1> row_starts;
};
WindowPictureLayout window_picture_layout(int width, int height);

// The picture in a drawing area of width × height: the layout above, the bars black.
// alpha: the top byte of every pixel drawn, 0 for pixels without alpha (0x00RRGGBB), opaque_alpha
// for pixels with it (a Wayland ARGB buffer), where the black around the picture is opaque too.
inline constexpr std::uint32_t opaque_alpha = 0xFF000000;
void draw_window_picture(const Canvas& canvas, std::uint32_t* pixels, int width, int height, int pitch,
                         std::uint32_t alpha = 0);

// Ctrl+S: the chart as seen saved in the current folder, the outcome on standard error as
// snapshot.hpp words it. Returns what the window is to say of it: that message with the
// folder's full name ("Chart saved to freqchar-….png (1280 × 960) in /home/ann", "cannot write
// freqchar-….png: Permission denied (in /home/ann)").
std::string save_snapshot_as_seen(const Canvas& canvas, const std::string& title);

// Ctrl+T: the table behind the chart saved beside its snapshots, named as they are (".csv"); the
// outcome on standard error, and returned with the folder's full name, as above.
std::string save_table_beside_snapshots(const ChartTable& table, const std::string& title);

// What the window says of a file written in the current folder, or not written: the message of
// standard error with the folder's full name, as above (for any key that saves a file).
std::string with_current_folder(bool saved, const std::string& message);
