// wayland_screens.hpp — what the Wayland window takes from the screens the compositor tells of:
// the scale to draw at, and the size to start at.
//
// Usage:  Screen screen{.mode_width = 1920, .mode_height = 1080, .scale = 2, .logical_width = 1280, .logical_height = 720};
//         const SurfaceScale at = surface_scale(&screen, preferred_per_120, has_viewporter);  // 1.5, by viewport
//         const WindowSize size = start_size(&screen, bounds_width, bounds_height, bar_height);
// The scale: the compositor's fractional scale where it asks for one (wp_fractional_scale_v1,
// with a viewporter to show it); else, with a viewporter, the ratio of the screen's mode to its
// logical size (xdg-output) where that is a fraction below the integer scale (a compositor that
// tells the fraction no other way, and would scale a picture at the integer scale down,
// smoothing it); else the integer scale (wl_output.scale). The size: the 4:3 view's
// (window_picture.hpp's initial_window_size) for the work area the compositor tells
// (xdg_toplevel.configure_bounds), else the screen's logical size, the program's title bar's
// height off it; never larger than the area.
// Errors: none: a screen not known (nullptr, or sizes of 0) gives scale 1 and the smallest size.
#pragma once

#include "graphics/drivers/window/wayland_buffers.hpp"
#include "graphics/drivers/window/window_picture.hpp"

// A screen as the compositor tells it; 0: not told.
struct Screen {
    int mode_width = 0, mode_height = 0;        // device pixels
    int scale = 1;                              // the integer scale
    int logical_width = 0, logical_height = 0;  // xdg-output's

    // The logical size: the compositor's, else the mode's at the integer scale.
    int logical_w() const { return logical_width > 0 ? logical_width : mode_width / scale; }
    int logical_h() const { return logical_height > 0 ? logical_height : mode_height / scale; }
};

SurfaceScale surface_scale(const Screen* screen, int preferred_per_120, bool viewporter);
// bar: the title bar's logical height where the program draws one, else 0.
WindowSize start_size(const Screen* screen, int bounds_width, int bounds_height, int bar);
