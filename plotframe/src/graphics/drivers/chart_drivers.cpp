// chart_drivers.cpp — the chart drivers of a build for Linux and macOS.
#include "graphics/drivers/chart_drivers.hpp"

#include "graphics/drivers/png_driver.hpp"
#include "graphics/drivers/window_driver.hpp"

namespace {
constexpr ChartDriverChoice table[] = {
    {"png", open_png_driver},        // PLOTFRAME_PNG names a file
    {"window", open_window_driver},  // a desktop session
};
}  // namespace

std::span<const ChartDriverChoice> chart_drivers() { return table; }
