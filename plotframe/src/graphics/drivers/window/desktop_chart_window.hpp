// desktop_chart_window.hpp — the chart in a window drawn with the system's own window calls
// (platform/desktop_window.hpp), where there is no SDL: Windows.
//
// Usage:  table entry {"window", open_desktop_window_driver, ...};
// The window shows the picture of window_picture.hpp, as the X11 and Wayland windows do; at
// 1280 × 960 that is the view of chart_view.hpp pixel for pixel, the picture Ctrl+S saves.
// Enter and the close button end the wait for Enter; Ctrl+S saves the view as snapshot.hpp
// says and tells so on standard error and in the title for a few seconds (window_notice.hpp);
// the wait goes on.
// Errors: the opener returns nullptr when no window can be made.
#pragma once

#include <memory>

#include "graphics/drivers/chart_driver.hpp"

std::unique_ptr<ChartDriver> open_desktop_window_driver(const ChartRequest& request);
