// desktop_window_opener.hpp — the opener of this build's window on the desktop, the one entry
// of the driver table (chart_drivers.cpp) that differs by platform: the SDL window
// (sdl_window_opener.cpp) on Linux, the window drawn with the system's own calls
// (windows_window_opener.cpp) on Windows.
//
// Usage:  table entry {.name = "window", .open = open_desktop_window, ...};
// Errors: as the window driver's opener: no driver when no window can be made.
#pragma once

#include "graphics/drivers/chart_driver.hpp"

ChartOpening open_desktop_window(const ChartRequest& request);
