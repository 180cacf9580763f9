// eventually.hpp — waiting in a test for something another process does.
//
// Usage:  ASSERT_TRUE(eventually([&] { return fs::exists(png); }, 5000));
// Polls the condition every 20 ms until it holds or timeout_ms has passed; true when it held.
#pragma once

#include <chrono>
#include <thread>

template <typename Condition>
bool eventually(Condition condition, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
