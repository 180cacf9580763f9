// windows_chart_drivers.cpp — the chart drivers of a build for Windows: a file, a window of the
// desktop drawn with the system's own calls (no SDL there), a picture in the terminal.
#include "graphics/drivers/chart_drivers.hpp"

#include "graphics/drivers/png/png_file.hpp"
#include "graphics/drivers/terminal_chart_driver.hpp"
#include "graphics/drivers/window/desktop_chart_window.hpp"

namespace {
constexpr ChartDriverChoice table[] = {
    {"png", open_png_driver, true},                // PLOTFRAME_PNG names a file
    {"window", open_desktop_window_driver, true},  // the desktop
    {nullptr, open_terminal_chart_driver, true},   // a console: the best picture it answers to
    {"kitty", open_kitty_chart_driver, false},     // that picture whatever the console answers
    {"sixel", open_sixel_chart_driver, false},
    {"text", open_text_chart_driver, false},
};
}  // namespace

std::span<const ChartDriverChoice> chart_drivers() { return table; }
