// owned_window_driver.hpp — what every chart driver of a window shares: the window is the
// driver's, it takes Enter, it is closed with the chart, and at exit it is left to the end of the
// process, which closes it with the connection (tearing it down then could hang on a display
// that has gone away).
//
// Usage:  class MyWindowDriver final : public OwnedWindowDriver<MyWindow> {
//             using OwnedWindowDriver::OwnedWindowDriver;   // then show() and wait()
//         };
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "graphics/drivers/chart_driver.hpp"

template <typename ShownWindow>
class OwnedWindowDriver : public ChartDriver {
public:
    explicit OwnedWindowDriver(std::unique_ptr<ShownWindow> window) : window_(std::move(window)) {}

    bool takes_enter() const override { return true; }

    bool close(std::string&) override {
        window_.reset();
        return true;
    }

    bool finish_at_exit(std::string&) override {
        (void)window_.release();
        return true;
    }

protected:
    std::unique_ptr<ShownWindow> window_;
};
