// desktop_chart_window.cpp — the chart driver on the desktop window: the picture it paints, and
// what Enter, the close button, Ctrl+S and Ctrl+T do.
#include "graphics/drivers/window/desktop_chart_window.hpp"

#include "graphics/chart_view.hpp"
#include "graphics/drivers/window/owned_window_driver.hpp"
#include "graphics/drivers/window/window_picture.hpp"
#include "platform/desktop_window.hpp"

namespace {
// The window hands back the untyped pointer that was given to DesktopWindow::open, so the cast
// holds only while that argument is the address of a Canvas.
void paint(const void* canvas, int width, int height, std::vector<std::uint32_t>& pixels) {
    pixels.resize(std::size_t(width) * std::size_t(height));
    // The last argument is the row stride in pixels: rows follow without gaps, so at 1280 × 960
    // row y starts at element y · 1280.
    draw_window_picture(*static_cast<const Canvas*>(canvas), pixels.data(), width, height, width);
}

class DesktopChartWindow final : public OwnedWindowDriver<DesktopWindow> {
public:
    DesktopChartWindow(std::unique_ptr<DesktopWindow> window, const ChartRequest& request)
        : OwnedWindowDriver(std::move(window), request), title_(request.title), canvas_(request.canvas) {}

    void show() override { window_->redraw(); }

    ChartEvent wait(WaitSource watch, int timeout_ms) override {
        // A save breaks out of the switch only, so the loop waits again; the other events return
        // to the caller.
        for (;;) {
            switch (window_->wait(watch, timeout_ms)) {
                case WindowEvent::enter:
                case WindowEvent::close: return ChartEvent::enter;
                case WindowEvent::save: save_snapshot_as_seen(canvas_, title_); break;  // the wait goes on
                case WindowEvent::save_table: save_table(); break;
                case WindowEvent::source_ready: return ChartEvent::input_ready;
                case WindowEvent::woken: return ChartEvent::signal;
                case WindowEvent::timeout: return ChartEvent::timeout;
            }
        }
    }

private:
    // The base class keeps its own title private, so the snapshot needs this copy.
    std::string title_;
    // Held by reference, as the window holds its pointer: the canvas must outlive this driver.
    const Canvas& canvas_;
};
}  // namespace

std::unique_ptr<ChartDriver> open_desktop_window_driver(const ChartRequest& request) {
    auto window = DesktopWindow::open(request.title, view_width, view_height, paint, &request.canvas);
    if (!window) return nullptr;
    return std::make_unique<DesktopChartWindow>(std::move(window), request);
}
