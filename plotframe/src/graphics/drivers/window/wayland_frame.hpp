// wayland_frame.hpp — the window's own title bar where the compositor draws none, and the
// pointer's image: what they look like, and what the pointer is over.
//
// Usage:  draw_frame(buffer->pixels(), frame_size(width, height, scale), scale, "transient");
//         switch (frame_part(x, y, width, height)) { case FramePart::bar: move; ... }
//         XDG_TOPLEVEL_RESIZE(... edges_at(x, y, width, height));
//         pointer_image.set(pointer, serial, compositor, shm, scale);   // at wl_pointer.enter
// The frame is the window's surface with a margin around it: a plain dark bar of bar_height
// (logical pixels) with the title in the canvas font and a close cross in its last square, and a
// transparent margin of resize_margin that takes the pointer for resizing; the picture is drawn
// into the same buffer below the bar (frame_picture_x, frame_picture_y). Widths and heights are
// the picture's, in logical pixels; the frame is drawn at the scale's device pixels.
// Errors: a pointer image that cannot be had (no libwayland-cursor, no cursor theme) is none.
// Limits: the title (UTF-8) is drawn in code page 866, a character the code page lacks as '?'
// (cp866.hpp), and cut with "..." where it would reach the close button.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/drivers/window/wayland_buffers.hpp"

inline constexpr int bar_height = 32, resize_margin = 8;
inline constexpr int frame_picture_x = resize_margin, frame_picture_y = resize_margin + bar_height;

struct FrameSize {
    int width, height;  // logical
};
inline FrameSize frame_size(int picture_width, int picture_height) {
    return {picture_width + 2 * resize_margin, picture_height + bar_height + 2 * resize_margin};
}

// The bar into pixels of scale.device(size.width) × scale.device(size.height), ARGB: a new
// buffer (all zeros, transparent) or one that holds a frame of the same size and scale (the bar
// is drawn anew whole, whatever title it had; the picture's part is left to the caller).
void draw_frame(std::uint32_t* pixels, FrameSize size, const SurfaceScale& scale, const std::string& title);

enum class FramePart { picture, bar, close_button, edge };
FramePart frame_part(double x, double y, int picture_width, int picture_height);  // a point of the window's surface
// The window's edges that a point of the margin lies beyond (xdg_toplevel's resize edges).
std::uint32_t edges_at(double x, double y, int picture_width, int picture_height);

// The desktop's arrow over the window (XCURSOR_THEME's where it is set), loaded when the pointer
// first comes in, never before the first frame.
class PointerImage {
public:
    PointerImage() = default;
    ~PointerImage();
    PointerImage(const PointerImage&) = delete;
    PointerImage& operator=(const PointerImage&) = delete;
    void set(wl_pointer* pointer, std::uint32_t serial, wl_compositor* compositor, wl_shm* shm, int scale);

private:
    int loaded_scale_ = 0;  // 0: not tried yet at any scale
    struct wl_cursor_theme* theme_ = nullptr;
    wl_surface* surface_ = nullptr;
    struct wl_cursor_image* image_ = nullptr;
};
