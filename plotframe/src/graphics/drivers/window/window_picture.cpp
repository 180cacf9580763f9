// window_picture.cpp — the window's picture, drawn a canvas row at a time: the row made once in
// device pixels, then copied to every device row the canvas row covers.
#include "graphics/drivers/window/window_picture.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>

#include "graphics/chart_view.hpp"
#include "graphics/drivers/file/file_driver.hpp"
#include "graphics/drivers/snapshot.hpp"
#include "platform/file_publishing.hpp"
#include "platform/console_io.hpp"

namespace {
// A positive number at the start of text (after blanks), or 0.
double positive_number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && std::isfinite(value) && value > 0 ? value : 0;
}

// The value of the resource "Xft.dpi" in the resource manager's text, one "name:\tvalue" a line.
std::string_view xft_dpi(std::string_view resources) {
    constexpr std::string_view name = "Xft.dpi:";
    while (!resources.empty()) {
        const std::size_t end = std::min(resources.find('\n'), resources.size());
        std::string_view line = resources.substr(0, end);
        resources.remove_prefix(std::min(end + 1, resources.size()));
        if (line.starts_with(name)) return line.substr(name.size());
    }
    return {};
}

// The first device pixel that shows canvas pixel `index` along an area `length` pixels long over
// `count` canvas pixels: the least d whose centre, (d + 1/2) · count / length, is at `index` or
// beyond, ceil((2 · index · length − count) / (2 · count)).
int first_device_pixel(int index, int length, int count) {
    const long numerator = 2L * index * length - count, denominator = 2L * count;
    return numerator <= 0 ? 0 : int((numerator + denominator - 1) / denominator);
}
}  // namespace

int desktop_scale(const char* x_resources, const char* gdk_scale, const char* qt_scale_factor) {
    constexpr int largest = 8;
    if (gdk_scale != nullptr) {
        const std::string_view text = gdk_scale;
        int whole = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
        if (error == std::errc() && end == text.data() + text.size() && whole >= 1) return std::min(whole, largest);
    }
    const double dpi = x_resources != nullptr ? positive_number(xft_dpi(x_resources)) : 0;
    const double qt = qt_scale_factor != nullptr ? positive_number(qt_scale_factor) : 0;
    const double scale = (dpi > 0 ? dpi / 96 : 1) * (qt > 0 ? qt : 1);
    return int(std::clamp(std::ceil(scale - 0.5), 1.0, double(largest)));  // halves down
}

WindowSize initial_window_size(int desktop_width, int desktop_height, int scale) {
    // Steps of 320 × 240 (n steps: 320 n × 240 n) up to the view times the scale, nine tenths of
    // the desktop at most.
    const long steps = std::min({long(view_width / 320) * std::max(scale, 1), 9L * desktop_width / 3200, 9L * desktop_height / 2400});
    if (steps < 2) return {640, 480};
    return {int(320 * steps), int(240 * steps)};
}

WindowPictureLayout window_picture_layout(int width, int height) {
    WindowPictureLayout layout{};
    width = std::max(width, 0);
    height = std::max(height, 0);
    layout.width = width;
    layout.height = height;
    if (long(width) * 3 <= long(height) * 4) {
        layout.height = int(long(width) * 3 / 4);
        layout.y = (height - layout.height) / 2;
    } else {
        layout.width = int(long(height) * 4 / 3);
        layout.x = (width - layout.width) / 2;
    }
    for (int c = 0; c <= Canvas::width; ++c) layout.column_starts[std::size_t(c)] = first_device_pixel(c, layout.width, Canvas::width);
    for (int r = 0; r <= Canvas::height; ++r) layout.row_starts[std::size_t(r)] = first_device_pixel(r, layout.height, Canvas::height);
    return layout;
}

void draw_window_picture(const Canvas& canvas, std::uint32_t* pixels, int width, int height, int pitch, std::uint32_t alpha) {
    if (width <= 0 || height <= 0) return;
    const WindowPictureLayout layout = window_picture_layout(width, height);
    auto row = [&](int y) { return pixels + std::size_t(y) * std::size_t(pitch); };
    const std::uint32_t black = alpha;
    for (int y = 0; y < layout.y; ++y) std::fill(row(y), row(y) + width, black);
    for (int r = 0; r < Canvas::height; ++r) {
        const int top = layout.y + layout.row_starts[std::size_t(r)], bottom = layout.y + layout.row_starts[std::size_t(r) + 1];
        if (top == bottom) continue;
        std::uint32_t* first = row(top);
        std::fill(first, first + layout.x, black);
        for (int c = 0; c < Canvas::width; ++c)
            std::fill(first + layout.x + layout.column_starts[std::size_t(c)],
                      first + layout.x + layout.column_starts[std::size_t(c) + 1], window_colours[canvas.pixel(c, r)] | alpha);
        std::fill(first + layout.x + layout.width, first + width, black);
        for (int y = top + 1; y < bottom; ++y) std::memcpy(row(y), first, std::size_t(width) * sizeof *first);
    }
    for (int y = layout.y + layout.height; y < height; ++y) std::fill(row(y), row(y) + width, black);
}

std::string save_snapshot_as_seen(const Canvas& canvas, const std::string& title) {
    const SavedSnapshot saved = save_snapshot(canvas, title, keep_in_current_folder);
    write_standard_error(saved.message + "\n");
    return with_current_folder(saved.saved, saved.message);
}

std::string with_current_folder(bool saved, const std::string& message) {
    // The folder as the user would look for it (a window started from a launcher or a file
    // manager has no terminal that shows where it runs).
    const std::string where = current_folder();
    if (where.empty()) return message;
    return saved ? message + " in " + where : message + " (in " + where + ")";
}

std::string save_table_beside_snapshots(const ChartTable& table, const std::string& title) {
    const SavedSnapshot saved = save_table_snapshot(table, title, keep_in_current_folder);
    write_standard_error(saved.message + "\n");
    return with_current_folder(saved.saved, saved.message);
}
