// wayland_picture.hpp — the window's picture on Wayland, handed to the compositor in shared
// memory (wl_shm), and the question whether a compositor has a seat at all.
//
// Usage:  if (!wayland_compositor_has_seat()) ...;       // before SDL starts on Wayland
//         auto picture = WaylandPicture::open(display, surface);   // SDL's wl_display, wl_surface
//         picture->show(pixels, width, height, pitch);  // 0x00RRGGBB rows, drawn by SDL's software renderer
// SDL 2 draws a window on Wayland only through OpenGL (or Vulkan); for a 640 × 200 canvas that
// means a GPU driver, or Mesa's software GL with LLVM and a pool of threads, before the first
// frame. Here the program draws the picture itself into a buffer the compositor maps, as SDL
// does on X11 with its shared-memory image, and SDL keeps the rest of the window (its
// surface, decorations, events).
// libwayland-client is the one SDL has loaded; its protocol requests are made through
// wl_proxy_marshal_flags with the request numbers of wayland-client-protocol.h, as the
// header's inline functions do, so nothing is linked.
// Errors: open() returns nullptr when the library or the compositor's wl_shm is missing;
// show() returns false when no shared memory can be had (nothing is shown then).
// wayland_compositor_has_seat() is false when no compositor answers, or it offers no wl_seat.
// Limits: pixels are 0x00RRGGBB (XRGB8888, which every compositor takes), one buffer scale.
#pragma once

#include <cstdint>
#include <memory>

struct wl_display;
struct wl_surface;

// Connects to the compositor SDL would use (WAYLAND_DISPLAY), looks for a wl_seat among its
// globals, and disconnects. A compositor without one (weston's headless backend) offers no
// keyboard to press Enter with, and SDL 2.26 crashes starting on it.
bool wayland_compositor_has_seat();

class WaylandPicture {
public:
    static std::unique_ptr<WaylandPicture> open(wl_display* display, wl_surface* surface);
    ~WaylandPicture();
    WaylandPicture(const WaylandPicture&) = delete;
    WaylandPicture& operator=(const WaylandPicture&) = delete;

    // Copies the picture into a buffer the compositor is not reading (of two, each made anew
    // when the size changes) and puts that onto the surface: attached, all of it damaged,
    // committed, sent.
    bool show(const void* pixels, int width, int height, int pitch);

private:
    struct Connection;
    struct Buffer;
    WaylandPicture() = default;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Buffer> buffers_[2];
    int last_shown_ = 0;
};
