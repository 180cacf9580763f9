// desktop_window.hpp — a window of the desktop drawn with the system's own window calls, for a
// platform where they are the way to the desktop (Windows: platform/windows/desktop_window.cpp).
// It shows the picture a painter makes for its size and tells what the user does in it; what
// the picture is and what the keys mean is its owner's (the chart window driver).
//
// Usage:  auto window = DesktopWindow::open("freqchar", 1280, 960, paint, &canvas);  // nullptr: none
//         window->redraw();                         // the painter is asked again, shown at once
//         switch (window->wait(standard_input_source(), -1)) { case WindowEvent::enter: ... }
// The painter fills `pixels` with width × height colours 0xRRGGBB, rows from the top; it is
// called whenever the window shows a size it has not painted yet (opened, resized, moved to a
// screen of another scale) and at redraw().
// The window opens with its drawing area `width` × `height` pixels at the screen's scale (more
// pixels on a screen set to 150 %), smaller where the screen is smaller, keeping its shape.
// A wait sleeps on the window's messages, the watched source and the wake-up together (no time
// limit: it does not wake until one of them has something).
// Errors: open() returns nullptr when no window can be made, or none would be seen (no desktop,
// or the hidden one of a service or a session over SSH).
// Limits: one window per process, used from the thread that opened it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/wait.hpp"

using WindowPainter = void (*)(const void* context, int width, int height, std::vector<std::uint32_t>& pixels);

enum class WindowEvent {
    enter,         // the Enter key
    close,         // the close button (or Alt+F4)
    save,          // Ctrl+S
    save_table,    // Ctrl+T
    source_ready,  // the watched source can be read
    woken,         // the wake-up is set: a signal (a console's control event) came
    timeout,
};

class DesktopWindow {
public:
    static std::unique_ptr<DesktopWindow> open(const std::string& title, int width, int height, WindowPainter paint,
                                               const void* context);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    void redraw();
    WindowEvent wait(WaitSource watch, int timeout_ms);  // timeout_ms < 0: no limit

    struct State;  // the system's side

private:
    explicit DesktopWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
