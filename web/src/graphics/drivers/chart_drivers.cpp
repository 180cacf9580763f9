// chart_drivers.cpp — the chart drivers of the browser build: the page's chart alone (no files,
// no windows there).
#include "graphics/drivers/chart_drivers.hpp"

#include "graphics/drivers/canvas/canvas_chart_driver.hpp"

namespace {
constexpr ChartDriverChoice table[] = {
    // The page's <canvas>.
    {.name = "canvas", .open = opening_of<open_canvas_driver>, .in_turn = true, .by_name = true},
};
}  // namespace

std::span<const ChartDriverChoice> chart_drivers() { return table; }

std::unique_ptr<ChartDriver> open_table_keeper(const ChartRequest&) { return nullptr; }  // the page shows the table itself
