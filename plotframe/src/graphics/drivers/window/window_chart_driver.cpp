// window_chart_driver.cpp — the window behind the chart driver interface: the program's own on
// Wayland (wayland_window.cpp), SDL2's on X11 (sdl_window.cpp).
#include "graphics/drivers/window/owned_window_driver.hpp"
#include "graphics/drivers/window/sdl_window.hpp"
#include "graphics/drivers/window/wayland_window.hpp"

namespace {
template <typename ShownWindow>
class WindowChartDriver final : public OwnedWindowDriver<ShownWindow> {
public:
    using OwnedWindowDriver<ShownWindow>::OwnedWindowDriver;

    void show() override { this->window_->present(); }
    ChartEvent wait(WaitSource watch, int timeout_ms) override {
        for (;;) {
            const ChartEvent event = this->window_->wait(watch, timeout_ms);
            if (event != ChartEvent::save_table) return event;
            this->save_table();
        }
    }
};

template <typename ShownWindow>
std::unique_ptr<ChartDriver> driver_of(std::unique_ptr<ShownWindow> window, const ChartRequest& request) {
    return std::make_unique<WindowChartDriver<ShownWindow>>(std::move(window), request);
}
}  // namespace

std::unique_ptr<ChartDriver> open_window_driver(const ChartRequest& request) {
    // A Wayland session is served by Wayland, where the window is drawn at the screen's own scale
    // (Xwayland would scale an X window up); X11 where there is no compositor, or it cannot
    // serve the window.
    if (auto window = WaylandWindow::open(request.title, request.canvas)) return driver_of(std::move(window), request);
    if (auto window = Window::open(request.title, request.canvas)) return driver_of(std::move(window), request);
    return nullptr;
}
