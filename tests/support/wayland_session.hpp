// wayland_session.hpp — a private Wayland compositor (weston) for window tests, and what a user
// does to a window there: find it, look at it, type into it, click it.
//
// Usage:  WaylandSession session = WaylandSession::start(WaylandSession::Kind::nested);
//         if (!session.ok()) GTEST_SKIP() << session.why();
//         RunningProgram run("ampphase", {.environment = session.environment()});
//         std::optional<WindowArea> area = session.wait_for_window("ampphase", 8000);  // where it lies
//         Screenshot shot = session.screenshot();       // the compositor's whole output
//         session.focus();  session.type_keys("Return");  // through weston's X window
//         session.click(x, y);                          // the pointer, in output coordinates
//         session.drag(x, y, x - 200, y - 100);         // e.g. a window's corner, to resize it
// A nested session is weston drawing with pixman into a window of its own Xvfb (x_display.hpp),
// 1500 × 1100 at the server's top-left corner, with the server's pointer parked outside it, so
// no cursor is drawn in the output until a test moves the pointer in; a headless session is
// weston's headless backend, an output and no seat (no keyboard, no pointer). Either has its
// own XDG_RUNTIME_DIR, no panel, no animations and no on-screen keyboard, and --debug, so that
// weston-debug can tell where a window lies. Both end with the object.
// Errors: start() gives ok() = false with a reason when weston or its tools are not installed
// (the caller skips) or when the compositor does not come up; the other calls return nullopt,
// a screenshot with ok = false, or false.
// Limits: the window is found by its title among the compositor's top-level windows; its area
// is that of its surfaces, without the decorations the compositor draws around them.
#pragma once

#include <optional>
#include <string>

#include <sys/types.h>

#include "program_run.hpp"
#include "x_display.hpp"

// Where a window lies, in the output's logical pixels: its picture (the opaque part of its
// surface, else the whole surface) and the whole surface (with a title bar and margin the
// program draws).
struct WindowArea {
    int x = 0, y = 0, width = 0, height = 0;
    int outer_x = 0, outer_y = 0, outer_width = 0, outer_height = 0;

    WindowArea in_device_pixels(int scale) const {
        return {x * scale, y * scale, width * scale, height * scale, outer_x * scale, outer_y * scale,
                outer_width * scale, outer_height * scale};
    }
};

class WaylandSession {
public:
    enum class Kind { nested, headless };
    static constexpr int output_width = 1500, output_height = 1100;

    // scale: the output's (nested only): at 2 the output is 800 × 550 logical pixels, 1600 × 1100
    // device pixels.
    static WaylandSession start(Kind kind, int scale = 1);
    int scale() const { return scale_; }
    int width() const { return scale_ == 1 ? output_width : 800; }  // logical
    int height() const { return scale_ == 1 ? output_height : 550; }
    ~WaylandSession();
    WaylandSession(WaylandSession&& other) noexcept;
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;
    WaylandSession& operator=(WaylandSession&&) = delete;

    bool ok() const { return pid_ > 0; }
    const std::string& why() const { return why_; }
    void stop();  // ends the compositor now (SIGKILL), as when it crashes

    // For a program that should find this compositor and nothing else: WAYLAND_DISPLAY and
    // XDG_RUNTIME_DIR (DISPLAY stays unset, as run_program leaves it).
    Environment environment() const;
    std::string x_display_name() const { return x_ ? x_->display_name() : ""; }  // the X server under it (nested)

    // The surface of the top-level window with exactly this title, polled until it is mapped.
    std::optional<WindowArea> wait_for_window(const std::string& title, int timeout_ms) const;
    Screenshot screenshot() const;  // the whole output, device pixels (nested only)
    bool focus() const;             // weston's X window gets the keyboard focus of its server
    bool type_keys(const std::string& keys) const;  // xdotool key names: "Return", "ctrl+s"
    bool click(int x, int y) const;                 // button 1 at that point of the output
    bool drag(int from_x, int from_y, int to_x, int to_y) const;  // button 1 held down on the way
    // The pointer to the output's last pixel, its cursor off the output and over no window (as
    // after start()).
    bool park_pointer() const;

private:
    WaylandSession() = default;
    std::string run_debug_stream(const std::string& stream) const;  // weston-debug's text

    std::optional<XServer> x_;
    unsigned long output_window_ = 0;  // weston's X window
    std::string runtime_folder_;
    pid_t pid_ = -1;
    int scale_ = 1;
    std::string why_;
};
