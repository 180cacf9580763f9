// window_chart_driver.cpp — the window behind the chart driver interface: SDL2's on X11
// (sdl_window.cpp), the program's own on Wayland (wayland_window.cpp).
#include "graphics/drivers/window/sdl_window.hpp"
#include "graphics/drivers/window/wayland_window.hpp"

namespace {
template <typename ShownWindow>
class WindowChartDriver final : public ChartDriver {
public:
    explicit WindowChartDriver(std::unique_ptr<ShownWindow> window) : window_(std::move(window)) {}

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
    std::unique_ptr<ShownWindow> window_;
};

template <typename ShownWindow>
std::unique_ptr<ChartDriver> driver_of(std::unique_ptr<ShownWindow> window) {
    return std::make_unique<WindowChartDriver<ShownWindow>>(std::move(window));
}
}  // namespace

std::unique_ptr<ChartDriver> open_window_driver(const ChartRequest& request) {
    if (auto window = Window::open(request.title, request.canvas)) return driver_of(std::move(window));
    if (auto window = WaylandWindow::open(request.title, request.canvas)) return driver_of(std::move(window));
    return nullptr;
}
