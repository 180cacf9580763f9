// chart_drivers.cpp — the chart drivers of the browser build: the page's chart alone (no files,
// no windows there).
#include "graphics/drivers/chart_drivers.hpp"

#include "graphics/drivers/canvas_driver.hpp"

namespace {
constexpr ChartDriverChoice table[] = {
    {"canvas", open_canvas_driver, true},  // the page's <canvas>
};
}  // namespace

std::span<const ChartDriverChoice> chart_drivers() { return table; }
