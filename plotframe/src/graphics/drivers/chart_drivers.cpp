// chart_drivers.cpp — the chart drivers of the native builds (Linux, Windows): a file, a window
// of the desktop (desktop_window_opener.hpp: the platform's), a picture in the terminal.
#include "graphics/drivers/chart_drivers.hpp"

#include "graphics/drivers/desktop_window_opener.hpp"
#include "graphics/drivers/file/table_file.hpp"
#include "graphics/drivers/png/png_file.hpp"
#include "graphics/drivers/terminal/terminal_chart_driver.hpp"

namespace {
constexpr ChartDriverChoice table[] = {
    // PLOTFRAME_PNG names a file.
    {.name = "png", .open = open_png_driver, .in_turn = true, .by_name = true},
    // A desktop session.
    {.name = "window", .open = open_desktop_window, .in_turn = true, .by_name = true},
    // A terminal or a console: the best picture it answers to.
    {.name = "terminal", .open = opening_of<open_terminal_chart_driver>, .in_turn = true, .by_name = false},
    // That picture, whatever it answers.
    {.name = "kitty", .open = opening_of<open_kitty_chart_driver>, .in_turn = false, .by_name = true},
    {.name = "sixel", .open = opening_of<open_sixel_chart_driver>, .in_turn = false, .by_name = true},
    {.name = "text", .open = opening_of<open_text_chart_driver>, .in_turn = false, .by_name = true},
};
}  // namespace

std::span<const ChartDriverChoice> chart_drivers() { return table; }

std::unique_ptr<ChartDriver> open_table_keeper(const ChartRequest& request) { return open_table_file(request); }
