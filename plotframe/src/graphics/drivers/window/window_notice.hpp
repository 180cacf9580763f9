// window_notice.hpp — a message the chart's window shows in its title for a few seconds: what
// Ctrl+S did (saved where, or why not), or what any other key that writes something did. A
// program started from a desktop launcher has no terminal to read it on.
//
// Usage:  WindowNotice notice("transient");
//         notice.show(save_snapshot_as_seen(canvas, "transient"));  set_title(notice.title());
//         sleep at most notice.wait_limit(timeout_ms) ms;   // < 0: no limit
//         if (notice.ended()) set_title(notice.title());    // after each wake-up
// title() is "transient — Chart saved to … in /home/ann" for shown_ms after show(), then
// "transient" again. UTF-8, as window titles are on every desktop. The notice costs the wait one
// wake-up at its end and none after it: no thread, no timer.
// Limits: one message at a time; a new one replaces the old and starts the time again.
#pragma once

#include <chrono>
#include <string>

class WindowNotice {
public:
    static constexpr int shown_ms = 5000;

    explicit WindowNotice(std::string title);

    void show(const std::string& message);
    const std::string& title() const { return shown_; }  // what the title is to be now
    // The longest a wait may sleep: timeout_ms (< 0: no limit), cut to the end of the notice.
    int wait_limit(int timeout_ms) const;
    // True once, at the first call after the notice's time is over: the title is the window's
    // own again.
    bool ended();

private:
    using Clock = std::chrono::steady_clock;
    std::string title_, shown_;
    bool showing_ = false;
    Clock::time_point end_{};
};
