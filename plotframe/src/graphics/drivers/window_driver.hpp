// window_driver.hpp — showing the canvas in an SDL2 window and waiting in it.
//
// Usage:  auto window = Window::open("transient", canvas);   // nullptr when there is no display
//         window->present();
//         while (window->wait(STDIN_FILENO, 20) == WaitEvent::timeout) check_interrupt();
// The window shows the 640 × 200 canvas at 4:3 (each row 2.4 times as tall as a column is wide),
// scaled to fit with nearest-neighbour sampling, letterboxed when resized. Ctrl+S saves the
// chart as seen, 1280 × 960, as "<title>-YYYYMMDD-HHMMSS.png" in the current folder (-2, -3, …
// when that name exists; reported on standard error).
// Errors: open() returns nullptr when no desktop session is there (none of DISPLAY,
// WAYLAND_DISPLAY, SDL_VIDEODRIVER set), libSDL2 cannot be loaded, or SDL cannot start video
// or create the window.
// Limits: one window per process; SDL's own signal handlers are not installed.
#pragma once

#include <memory>
#include <string>

#include "graphics/canvas.hpp"

enum class WaitEvent {
    input_ready,  // the watched descriptor can be read
    enter,        // Enter in the window, or its close button
    timeout,
};

class Window {
public:
    static std::unique_ptr<Window> open(const std::string& title, const Canvas& canvas);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void present();  // draws the canvas as it is now
    // Handles window events for up to timeout_ms; watch_fd < 0 watches no descriptor.
    WaitEvent wait(int watch_fd, int timeout_ms);

private:
    Window(const std::string& title, const Canvas& canvas);
    struct Sdl;
    std::unique_ptr<Sdl> sdl_;
    std::string title_;
    const Canvas& canvas_;
};
