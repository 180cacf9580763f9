// window_chart_driver.cpp — the SDL2 window (sdl_window.cpp) behind the chart driver interface.
#include "graphics/drivers/window/sdl_window.hpp"

namespace {
class WindowChartDriver final : public ChartDriver {
public:
    explicit WindowChartDriver(std::unique_ptr<Window> window) : window_(std::move(window)) {}

    bool takes_enter() const override { return true; }
    void show() override { window_->present(); }
    ChartEvent wait(WaitSource watch, int timeout_ms) override { return window_->wait(watch, timeout_ms); }

    bool close(std::string&) override {
        window_.reset();
        return true;
    }

    // The window is left to the end of the process, which closes it with the connection:
    // tearing SDL down here would hang on a display that has gone away.
    bool finish_at_exit(std::string&) override {
        (void)window_.release();
        return true;
    }

private:
    std::unique_ptr<Window> window_;
};
}  // namespace

std::unique_ptr<ChartDriver> open_window_driver(const ChartRequest& request) {
    auto window = Window::open(request.title, request.canvas);
    if (!window) return nullptr;
    return std::make_unique<WindowChartDriver>(std::move(window));
}
