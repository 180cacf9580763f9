// sdl_window.hpp — showing the canvas in an SDL2 window and waiting in it.
//
// Usage:  auto window = Window::open("transient", canvas);   // nullptr when there is no display
//         window->present();
//         while (window->wait(standard_input_source(), -1) == ChartEvent::signal) check_interrupt();
// The window shows the 640 × 200 canvas at 4:3 (each row 2.4 times as tall as a column is wide),
// scaled to fit with nearest-neighbour sampling, letterboxed when resized. Ctrl+S saves the
// chart as seen, 1280 × 960, as "<title>-YYYYMMDD-HHMMSS.png" in the current folder (-2, -3, …
// when that name exists; reported on standard error; snapshot.hpp). At 1280 × 960 the window
// shows exactly that picture, the view of chart_view.hpp.
// A wait sleeps on the display's connection, the watched source and the signals' wake-up
// together, so a chart waiting for Enter costs nothing; a signal ends the sleep at once, also
// one that came just before it (wait() returns ChartEvent::signal).
// The window is drawn in software, in the one thread of the program (on Wayland the picture
// goes to the compositor in shared memory, wayland_picture.hpp), and SDL starts no D-Bus
// session bus. X11 is tried first where both DISPLAY and WAYLAND_DISPLAY are set.
// Errors: open() returns nullptr when no desktop session is there (none of DISPLAY,
// WAYLAND_DISPLAY, SDL_VIDEODRIVER set), when a Wayland compositor has no seat (no keyboard to
// press Enter with), libSDL2 cannot be loaded, or SDL cannot start video or create the window.
// Limits: one window per process; SDL's own signal handlers are not installed. The wait wakes
// every 10 ms on a driver named in SDL_VIDEODRIVER other than x11 and wayland, whose display
// socket is not known. On Wayland SDL 2 loads the GL driver for every window, used or not
// (some 50 ms with Mesa), and draws the decorations with libdecor where the compositor does not.
#pragma once

#include <memory>
#include <string>

#include "graphics/canvas.hpp"
#include "graphics/drivers/chart_driver.hpp"
#include "platform/wait.hpp"

class Window {
public:
    static std::unique_ptr<Window> open(const std::string& title, const Canvas& canvas);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void present();  // draws the canvas as it is now
    // Handles window events for up to timeout_ms (< 0: no limit) or until a signal has come
    // (the wake-up set); WaitSource::none watches nothing else.
    ChartEvent wait(WaitSource watch, int timeout_ms);

private:
    Window(const std::string& title, const Canvas& canvas);
    struct Sdl;
    std::unique_ptr<Sdl> sdl_;
    std::string title_;
    const Canvas& canvas_;
};

// The window as the chart's driver: Enter and the close button end the wait for Enter; at CloseGraph
// the window closes, at an early end it is left to the process's end. nullptr as Window::open.
std::unique_ptr<ChartDriver> open_window_driver(const ChartRequest& request);
