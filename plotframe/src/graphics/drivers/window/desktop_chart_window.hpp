// desktop_chart_window.hpp — the chart in a window drawn with the system's own window calls
// (platform/desktop_window.hpp), where there is no SDL: Windows.
//
// Usage:  table entry {"window", open_desktop_window_driver, ...};
//         paint_chart_view(canvas, 1280, 960, pixels);   // what the window shows at that size
// The window shows the 640 × 200 canvas at 4:3 as the SDL window does: the largest 4:3 area of
// the window, centred, black bars on the two other sides, each pixel the canvas pixel under its
// centre (nearest neighbour). At 1280 × 960 that is the view of chart_view.hpp pixel for pixel,
// the picture Ctrl+S saves. Enter and the close button end the wait for Enter; Ctrl+S saves the
// view as snapshot.hpp says and tells so on standard error; the wait goes on.
// Errors: the opener returns nullptr when no window can be made.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/canvas.hpp"
#include "graphics/drivers/chart_driver.hpp"

// pixels: width × height colours 0xRRGGBB, rows from the top.
void paint_chart_view(const Canvas& canvas, int width, int height, std::vector<std::uint32_t>& pixels);

std::unique_ptr<ChartDriver> open_desktop_window_driver(const ChartRequest& request);
