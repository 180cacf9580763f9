// sdl_window_opener.cpp — the desktop's window on Linux: SDL's.
#include "graphics/drivers/desktop_window_opener.hpp"

#include "graphics/drivers/window/sdl_window.hpp"

ChartOpening open_desktop_window(const ChartRequest& request) { return opening_of<open_window_driver>(request); }
