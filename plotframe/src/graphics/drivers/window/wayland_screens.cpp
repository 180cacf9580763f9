// wayland_screens.cpp — the scale and the start-up size, from what the screens say.
#include "graphics/drivers/window/wayland_screens.hpp"

#include <algorithm>

SurfaceScale surface_scale(const Screen* screen, int preferred_per_120, bool viewporter) {
    if (preferred_per_120 > 0 && viewporter)
        return {.per_120 = preferred_per_120, .by_viewport = preferred_per_120 % 120 != 0};
    if (screen == nullptr) return {};
    // Rotated screens give their mode unrotated and their logical size rotated: the longer sides.
    const int logical = std::max(screen->logical_w(), screen->logical_h());
    if (viewporter && screen->logical_width > 0 && logical > 0) {
        const int ratio = (std::max(screen->mode_width, screen->mode_height) * 120 + logical / 2) / logical;
        if (ratio > 0 && ratio % 120 != 0 && ratio < screen->scale * 120) return {.per_120 = ratio, .by_viewport = true};
    }
    return {.per_120 = std::max(1, screen->scale) * 120, .by_viewport = false};
}

WindowSize start_size(const Screen* screen, int bounds_width, int bounds_height, int bar) {
    int width = bounds_width, height = bounds_height;
    if ((width <= 0 || height <= 0) && screen != nullptr) {
        width = screen->logical_w();
        height = screen->logical_h() - bar;
    } else {
        height -= bar;
    }
    const WindowSize size = initial_window_size(std::max(0, width), std::max(0, height));
    if (width <= 0 || height <= 0 || (size.width <= width && size.height <= height)) return size;
    // A screen smaller than the smallest start-up size: the largest 4:3 size on it.
    const int fitted = std::min(width, height * 4 / 3);
    return {fitted, fitted * 3 / 4};
}
