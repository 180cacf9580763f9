// owned_window_driver.hpp — what every chart driver of a window shares: the window is the
// driver's, it takes Enter, Ctrl+T in it saves the table behind the chart, it is closed with the
// chart, and at exit it is left to the end of the process, which closes it with the connection
// (tearing it down then could hang on a display that has gone away).
//
// Usage:  class MyWindowDriver final : public OwnedWindowDriver<MyWindow> {
//             using OwnedWindowDriver::OwnedWindowDriver;   // then show() and wait(),
//         };                                                // which calls save_table() on Ctrl+T
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "graphics/drivers/chart_driver.hpp"
#include "graphics/drivers/window/window_picture.hpp"

template <typename ShownWindow>
class OwnedWindowDriver : public ChartDriver {
public:
    OwnedWindowDriver(std::unique_ptr<ShownWindow> window, const ChartRequest& request)
        : window_(std::move(window)), title_(request.title), table_(request.table) {}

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
    void save_table() const { save_table_beside_snapshots(table_, title_); }  // Ctrl+T; the wait goes on

    std::unique_ptr<ShownWindow> window_;

private:
    std::string title_;
    const ChartTable& table_;
};
