// wayland_window.hpp — showing the canvas in a window on Wayland and waiting in it: the
// program's own small client of the compositor.
//
// Usage:  auto window = WaylandWindow::open("transient", canvas);   // nullptr: no compositor
//         window->present();
//         while (window->wait(standard_input_source(), -1) == ChartEvent::signal) check_interrupt();
// The window shows the canvas as window_picture.hpp says, drawn by the program into shared
// memory (wl_shm) that the compositor reads, at the screen's device pixels: the screen's integer
// scale as the surface's buffer scale, a fractional one (wp_fractional_scale_v1, or a screen
// whose logical size is not its mode at its integer scale) drawn at the device's size and shown
// through a viewport (wp_viewporter), so the compositor scales nothing and each canvas pixel is
// a block of whole device pixels. At start the window is the 4:3 view's size fitted to the
// screen's logical work area (at scale 2 on a 1500 × 1100 logical screen 1280 × 960 logical, at
// 800 × 550 logical 640 × 480: the 1280 × 960 view pixel for pixel). An xdg-shell toplevel: its
// title bar is the compositor's where it offers to draw one (xdg-decoration), else the program
// draws a plain one with the title and a close button, the picture below it in the same
// buffer, so the compositor places bar and picture together inside the screen and reads no more
// than the window shows; dragging the bar moves the window, its edges resize it.
// Enter (either) ends the wait, as does the close button or the compositor's close; Ctrl+S
// saves the chart as seen and says so for a few seconds in the title, the compositor's or the
// program's own bar (window_notice.hpp); Ctrl+T ends the wait with
// ChartEvent::save_table, for the driver to save the table (the wait is then taken up again, and
// notify() says what came of it). Keys are read through the keymap the compositor sends (also a
// client's own, as wtype's), as wayland_keys.hpp says; a keyboard that goes and comes back is
// taken again.
// SDL 2 would make every Wayland window an OpenGL one (the GL driver loaded and started, some
// 50 ms with Mesa) and draw its title bar with libdecor (cairo, pango and fontconfig, some
// 45 ms more), for a 640 × 200 picture; here the first frame follows the compositor's first
// configure at once. libwayland-client is loaded at run time, as SDL is on X11: a headless run
// never loads it; libxkbcommon is loaded at the first key.
// A wait sleeps on the compositor's connection, the watched source and the signals' wake-up
// together: no wake-up while the chart waits, one thread.
// Errors: open() returns nullptr where no compositor is named (none of WAYLAND_DISPLAY,
// WAYLAND_SOCKET and SDL_VIDEODRIVER=wayland set, or SDL_VIDEODRIVER naming another driver),
// it does not answer, it lacks what the window needs (wl_compositor, wl_shm, xdg_wm_base) or
// has no seat (no keyboard to press Enter with: weston's headless backend), or
// libwayland-client cannot be loaded. A compositor that
// goes away ends the wait as the close button does; one that stops answering while the window
// opens holds the program there until an ending signal's grace ends it.
// Limits: one window per process; the pointer is the desktop's arrow over all of the window
// (libwayland-cursor, loaded when it first comes in; no arrow where that library or a cursor
// theme is missing), also over the edges that resize it.
#pragma once

#include <memory>
#include <string>

#include "graphics/canvas.hpp"
#include "graphics/drivers/chart_driver.hpp"
#include "platform/wait.hpp"

class WaylandWindow {
public:
    static std::unique_ptr<WaylandWindow> open(const std::string& title, const Canvas& canvas);
    ~WaylandWindow();
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    void present();  // draws the canvas as it is now
    // Handles the compositor's events for up to timeout_ms (< 0: no limit) or until a signal has
    // come (the wake-up set); WaitSource::none watches nothing else.
    ChartEvent wait(WaitSource watch, int timeout_ms);
    // Shows the message in the title for a few seconds (window_notice.hpp), as Ctrl+S
    // does its outcome.
    void notify(const std::string& message);

private:
    struct Client;
    explicit WaylandWindow(std::unique_ptr<Client> client);
    std::unique_ptr<Client> client_;
};
