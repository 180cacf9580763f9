// x_display.hpp — a private X server for window tests, and what a user does to a window there:
// find it, look at it, type into it, ask it to close.
//
// Usage:  XServer x = XServer::start();  if (!x.ok()) GTEST_SKIP() << x.why();
//         unsigned long id = x.wait_for_window("transient", 5000);
//         Screenshot shot = x.screenshot(id);          // RGB, as the window shows it
//         x.focus(id);  x.type_keys("Return");         // through the server's keyboard
//         x.type_text("1 2 3 1");                      // characters, as typed
//         x.close_request(id);                         // what a window manager's close button sends
//         x.launch({"xterm", "-T", "chart", "-e", "sh"});  // a client of the server's own, e.g. a terminal
//         x.freeze();  ...  x.thaw();                  // a server that hangs, and comes back
//         x.window_name(id);                           // its title, UTF-8
//         x.add_resources("Xft.dpi:\t192\n");          // as xrdb -merge does, for clients started later
// Each XServer is its own Xvfb (1600 × 1200 or the size given, 24-bit, no TCP) on the first free
// display, so tests may run in parallel; it is ended with the object. Keys and focus go through xdotool,
// screenshots through xwd; the close request is spoken in the X protocol itself.
// Errors: start() gives ok() = false with a reason when Xvfb, xdotool or xwd is not installed
// (the caller skips) or when the server does not come up; the other calls return 0 or false.
// Clients started by launch() are ended with the server.
// Limits: one screen; no window manager, so windows are neither decorated nor moved.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

struct Screenshot {
    bool ok = false;
    std::string why;
    int width = 0, height = 0;
    std::vector<std::array<std::uint8_t, 3>> pixels;  // RGB, row-major

    const std::array<std::uint8_t, 3>& at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
};

class XServer {
public:
    static XServer start(int width = 1600, int height = 1200);
    ~XServer();
    XServer(XServer&& other) noexcept;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    XServer& operator=(XServer&&) = delete;

    bool ok() const { return display_ >= 0; }
    void stop();  // ends the server now, as when a desktop session goes away
    // Stops the server's process (SIGSTOP), as a hung desktop: its clients wait for it for
    // ever, connections are still accepted (by the kernel) but never answered. thaw() resumes it.
    bool freeze();
    bool thaw();
    const std::string& why() const { return why_; }
    std::string display_name() const { return ':' + std::to_string(display_); }  // for DISPLAY

    // The viewable window with exactly this title, polled until it appears; 0 after timeout_ms.
    unsigned long wait_for_window(const std::string& title, int timeout_ms) const;
    bool window_exists(const std::string& title) const;  // any window with exactly this title
    Screenshot screenshot(unsigned long window) const;   // the window's own pixels (xwd)
    bool focus(unsigned long window) const;              // keyboard focus, waited for
    std::string window_name(unsigned long window) const; // WM_NAME as the window set it; "" when there is none
    bool add_resources(const std::string& resources) const;  // xrdb -merge (x11-xserver-utils)
    bool resize(unsigned long window, int width, int height) const;
    bool type_keys(const std::string& keys) const;       // xdotool key names: "Return", "ctrl+s"
    bool type_text(const std::string& text) const;       // each character as a key press (xdotool type)
    // Starts a program on this display (DISPLAY set to it, the variables given added, "NAME=value");
    // false when it cannot be started. It runs until it ends or the server stops.
    bool launch(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
    // A WM_PROTOCOLS client message with WM_DELETE_WINDOW, sent to the window's owner as a
    // window manager does for the close button; false with the reason when the server refuses.
    bool close_request(unsigned long window, std::string& why) const;

private:
    XServer() = default;
    int display_ = -1;
    pid_t pid_ = -1;
    std::vector<pid_t> clients_;
    bool frozen_ = false;
    std::string why_;
};

// Runs an X client tool on the given display (the variables given added, "NAME=value"); its exit
// status (-1 when it could not run or was killed at the time limit) and standard output.
int run_x_tool(const std::string& display_name, const std::vector<std::string>& arguments, std::string& output,
               int time_limit_ms = 5000, const std::vector<std::string>& environment = {});

bool installed(const std::string& tool);  // an executable of this name on PATH

// The texts as an exec call takes them: a pointer to each, then nullptr (the texts must outlive
// the pointers).
std::vector<char*> pointers_to(std::vector<std::string>& texts);
// Ends a child that may still run: SIGTERM, then SIGKILL after grace_ms; reaped either way.
void end_child(pid_t pid, int grace_ms);
