// sway_session.hpp — a private sway for window tests at a fractional scale: headless (wlroots'
// headless backend, pixman), one output of 1920 × 1080 device pixels at scale 1.5 (1280 × 720
// logical), no input devices, every window floating, centred and without borders. What a user
// does there: find a window, look at the screen (grim), type with a virtual keyboard (wtype,
// which sends a keymap of its own; the seat has a keyboard only while it types).
//
// Usage:  SwaySession session = SwaySession::start();
//         if (!session.ok()) GTEST_SKIP() << session.why();
//         RunningProgram run("ampphase", {.environment = session.environment()});
//         std::optional<WindowArea> area = session.wait_for_window("ampphase", 8000);  // logical
//         Screenshot shot = session.screenshot();      // device pixels
//         session.type({"-k", "Return"});              // wtype's arguments; waits for it to end
// sway refuses to run as root: a test run as root runs it as the system user plotframe-sway,
// made with useradd where it is missing; its runtime folder is that user's, which root's
// clients reach all the same.
// Errors: start() gives ok() = false with a reason when sway, swaymsg, grim or wtype is not
// installed (the caller skips) or sway does not come up; the other calls return nullopt, a
// screenshot with ok = false, or false.
// Limits: the window is found by its app_id (the programs set it to their name).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "program_run.hpp"
#include "wayland_session.hpp"
#include "x_display.hpp"

class SwaySession {
public:
    static constexpr int device_width = 1920, device_height = 1080, logical_width = 1280, logical_height = 720;

    static SwaySession start();
    ~SwaySession();
    SwaySession(SwaySession&& other) noexcept;
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;
    SwaySession& operator=(SwaySession&&) = delete;

    bool ok() const { return pid_ > 0; }
    const std::string& why() const { return why_; }
    Environment environment() const;  // WAYLAND_DISPLAY and XDG_RUNTIME_DIR

    std::optional<WindowArea> wait_for_window(const std::string& app_id, int timeout_ms) const;
    Screenshot screenshot() const;
    bool type(const std::vector<std::string>& wtype_arguments) const;

private:
    SwaySession() = default;
    std::string ipc_socket() const;  // for swaymsg; "" until sway has made it
    std::string runtime_folder_, socket_;
    pid_t pid_ = -1;
    std::string why_;
};
