// desktop_chart_window.cpp — the chart driver on the desktop window: the picture it paints, and
// what Enter, the close button and Ctrl+S do.
#include "graphics/drivers/window/desktop_chart_window.hpp"

#include "base/palette.hpp"
#include "graphics/chart_view.hpp"
#include "graphics/drivers/png/png_file.hpp"
#include "graphics/drivers/snapshot.hpp"
#include "platform/console_io.hpp"
#include "platform/desktop_window.hpp"

void paint_chart_view(const Canvas& canvas, int width, int height, std::vector<std::uint32_t>& pixels) {
    pixels.assign(std::size_t(width) * std::size_t(height), 0);  // the bars are black
    // The largest 4:3 area, centred.
    int area_width = width, area_height = height;
    if (width * 3 <= height * 4) area_height = width * 3 / 4;
    else area_width = height * 4 / 3;
    const int left = (width - area_width) / 2, top = (height - area_height) / 2;
    std::uint32_t colours[16];
    for (int k = 0; k < 16; ++k) colours[k] = std::uint32_t(palette[std::size_t(k)].r) << 16 |
                                               std::uint32_t(palette[std::size_t(k)].g) << 8 | palette[std::size_t(k)].b;
    std::vector<int> column_of(static_cast<std::size_t>(area_width));
    for (int x = 0; x < area_width; ++x)  // the canvas column under the centre of window column x
        column_of[std::size_t(x)] = int((2 * std::int64_t(x) + 1) * Canvas::width / (2 * std::int64_t(area_width)));
    for (int y = 0; y < area_height; ++y) {
        const int row = int((2 * std::int64_t(y) + 1) * Canvas::height / (2 * std::int64_t(area_height)));
        std::uint32_t* out = pixels.data() + std::size_t(top + y) * std::size_t(width) + std::size_t(left);
        for (int x = 0; x < area_width; ++x) out[x] = colours[canvas.pixel(column_of[std::size_t(x)], row)];
    }
}

namespace {
void paint(const void* canvas, int width, int height, std::vector<std::uint32_t>& pixels) {
    paint_chart_view(*static_cast<const Canvas*>(canvas), width, height, pixels);
}

class DesktopChartWindow final : public ChartDriver {
public:
    DesktopChartWindow(std::unique_ptr<DesktopWindow> window, const ChartRequest& request)
        : window_(std::move(window)), title_(request.title), canvas_(request.canvas) {}

    bool takes_enter() const override { return true; }
    void show() override { window_->redraw(); }

    ChartEvent wait(WaitSource watch, int timeout_ms) override {
        for (;;) {
            switch (window_->wait(watch, timeout_ms)) {
                case WindowEvent::enter:
                case WindowEvent::close: return ChartEvent::enter;
                case WindowEvent::save:
                    // Through the console's own writing, which a console shows in UTF-16 ("×").
                    write_standard_error(save_snapshot(canvas_, title_, keep_in_current_folder).message + "\n");
                    break;  // the wait goes on
                case WindowEvent::source_ready: return ChartEvent::input_ready;
                case WindowEvent::woken: return ChartEvent::signal;
                case WindowEvent::timeout: return ChartEvent::timeout;
            }
        }
    }

    bool close(std::string&) override {
        window_.reset();
        return true;
    }

    // Left to the end of the process, which takes the window with it.
    bool finish_at_exit(std::string&) override {
        (void)window_.release();
        return true;
    }

private:
    std::unique_ptr<DesktopWindow> window_;
    std::string title_;
    const Canvas& canvas_;
};
}  // namespace

std::unique_ptr<ChartDriver> open_desktop_window_driver(const ChartRequest& request) {
    auto window = DesktopWindow::open(request.title, view_width, view_height, paint, &request.canvas);
    if (!window) return nullptr;
    return std::make_unique<DesktopChartWindow>(std::move(window), request);
}
