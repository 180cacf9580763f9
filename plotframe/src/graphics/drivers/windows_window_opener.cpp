// windows_window_opener.cpp — the desktop's window on Windows: drawn with the system's own
// calls (no SDL there).
#include "graphics/drivers/desktop_window_opener.hpp"

#include "graphics/drivers/window/desktop_chart_window.hpp"

ChartOpening open_desktop_window(const ChartRequest& request) {
    return opening_of<open_desktop_window_driver>(request);
}
