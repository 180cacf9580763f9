// window_driver.hpp — showing the canvas in an SDL2 window and waiting in it.
//
// Usage:  auto window = Window::open("transient", canvas);   // nullptr when there is no display
//         window->present();
//         while (window->wait(STDIN_FILENO, 20) == ChartEvent::timeout) check_interrupt();
// The window shows the 640 × 200 canvas at 4:3 (each row 2.4 times as tall as a column is wide),
// scaled to fit with nearest-neighbour sampling, letterboxed when resized. Ctrl+S saves the
// canvas as "<title>-YYYYMMDD-HHMMSS.png" in the current folder (reported on standard error).
// Errors: open() returns nullptr when no desktop session is there (none of DISPLAY,
// WAYLAND_DISPLAY, SDL_VIDEODRIVER set), libSDL2 cannot be loaded, or SDL cannot start video
// or create the window.
// Limits: one window per process; SDL's own signal handlers are not installed.
#pragma once

#include <memory>
#include <string>

#include "graphics/canvas.hpp"
#include "graphics/drivers/chart_driver.hpp"

class Window {
public:
    static std::unique_ptr<Window> open(const std::string& title, const Canvas& canvas);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void present();  // draws the canvas as it is now
    // Handles window events for up to timeout_ms; watch_fd < 0 watches no descriptor.
    ChartEvent wait(int watch_fd, int timeout_ms);

private:
    Window(const std::string& title, const Canvas& canvas);
    void save_snapshot();  // Ctrl+S
    struct Sdl;
    std::unique_ptr<Sdl> sdl_;
    std::string title_;
    const Canvas& canvas_;
};

// The window as the chart's driver: Enter and the close button end the wait for Enter; at CloseGraph
// the window closes, at an early end it is left to the process's end. nullptr as Window::open.
std::unique_ptr<ChartDriver> open_window_driver(const ChartRequest& request);
