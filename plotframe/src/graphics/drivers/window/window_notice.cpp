// window_notice.cpp — the window's title with a message in it, and the moment it ends.
#include "graphics/drivers/window/window_notice.hpp"

#include <algorithm>
#include <utility>

// shown_ copies title_, not the moved-from parameter; this relies on title_ being declared first.
WindowNotice::WindowNotice(std::string title) : title_(std::move(title)), shown_(title_) {}

void WindowNotice::show(const std::string& message) {
    // Built from title_, so a second message replaces the first instead of being appended to it.
    shown_ = title_ + " — " + message;
    showing_ = true;
    end_ = Clock::now() + std::chrono::milliseconds(shown_ms);
}

int WindowNotice::wait_limit(int timeout_ms) const {
    if (!showing_) return timeout_ms;
    // Rounded up, so 0.4 ms left sleeps 1 ms rather than spinning at 0; an overdue end gives 0, as
    // a negative value would mean no limit.
    const auto left = std::max<long>(0, long(std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()).count()));
    return int(timeout_ms < 0 ? left : std::min<long>(timeout_ms, left));
}

bool WindowNotice::ended() {
    if (!showing_ || Clock::now() < end_) return false;
    showing_ = false;
    shown_ = title_;
    return true;
}
