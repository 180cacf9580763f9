// sdl_window.hpp — showing the canvas in an SDL2 window on X11 and waiting in it.
//
// Usage:  auto window = Window::open("transient", canvas);   // nullptr when there is no display
//         window->present();
//         while (window->wait(standard_input_source(), -1) == ChartEvent::signal) check_interrupt();
// The window shows the canvas as window_picture.hpp says (4:3, nearest-neighbour, letterboxed
// when resized; Ctrl+S saves the chart as seen). At 1280 × 960 it shows exactly the view of
// chart_view.hpp.
// A wait sleeps on the display's connection, the watched source and the signals' wake-up
// together, so a chart waiting for Enter costs nothing; a signal ends the sleep at once, also
// one that came just before it (wait() returns ChartEvent::signal).
// The window is drawn in software, in the one thread of the program, into the X server's
// shared-memory image, and SDL starts no D-Bus session bus.
// Errors: open() returns nullptr when there is no X display (DISPLAY unset, or SDL_VIDEODRIVER
// naming wayland, which is wayland_window.hpp's), libSDL2 cannot be loaded, or SDL cannot start
// video or create the window.
// Limits: one window per process; SDL's own signal handlers are not installed. The wait wakes
// every 10 ms on a driver named in SDL_VIDEODRIVER other than x11, whose display socket is not
// known.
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

// The window as the chart's driver: the Wayland window where a compositor is named
// (WAYLAND_DISPLAY), else the X11 one; SDL_VIDEODRIVER=x11, or WAYLAND_DISPLAY unset, chooses
// X11 in a Wayland session. Enter and the close button end
// the wait for Enter; at CloseGraph the window closes, at an early end it is left to the
// process's end. nullptr where neither opens.
std::unique_ptr<ChartDriver> open_window_driver(const ChartRequest& request);
