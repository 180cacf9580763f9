// canvas_chart_driver.cpp — the chart on the page: the canvas as RGBA pixels for the page's <canvas>,
// and a wait that suspends the program until the page has input, a click on the chart, or the
// time is up.
#include "graphics/drivers/canvas/canvas_chart_driver.hpp"

#include <emscripten.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "base/palette.hpp"
#include "graphics/drivers/snapshot.hpp"
#include "platform/console_io.hpp"

namespace {

// The page's side, in JavaScript (web/page/page.js).
// The chart is shown again before each read of a key while it is open; the page takes its
// pixels (web_chart_pixels) once the program next waits, so that keys typed ahead, a megabyte
// of them from a link, cost no picture each.
EM_JS(void, page_show_chart, (), { Module.page.showChart(); });
EM_JS(int, page_take_chart_enter, (), { return Module.page.takeChartEnter() ? 1 : 0; });
// Suspended as page_wait_for_input is (page_console_io.cpp).
EM_JS(void, page_wait_for_event, (int timeout_ms), {
    return Asyncify.handleSleep((wakeUp) => { Module.page.waitForEvent(timeout_ms).then(() => Module.page.resume(wakeUp)); });
});
EM_JS(void, page_close_chart, (), { Module.page.closeChart(); });
EM_JS(void, page_offer_file, (const char* name, const char* bytes, int size), {
    Module.page.offerFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});

// A snapshot's keeper (snapshot.hpp): the file offered for download under the name it should
// have; the browser itself picks another where its folder holds that name.
bool offer_download(const std::string& stem, std::string_view extension, std::string_view bytes, std::string& name,
                    std::string& /*why*/) {
    name = stem + std::string(extension);
    page_offer_file(name.c_str(), bytes.data(), int(bytes.size()));
    return true;
}

class CanvasDriver;
CanvasDriver* open_chart = nullptr;  // the chart the page's Save button saves

// The chart last closed: it stays on the page, dimmed, and Save PNG still saves it, also after
// the program has ended. Never freed, so that it outlives the exit's destructors.
struct ClosedChart {
    std::string title;
    Canvas canvas;
    ChartTable table;
};
ClosedChart* closed_chart = nullptr;

void save_chart(const Canvas& canvas, const std::string& title) {
    const SavedSnapshot saved = save_snapshot(canvas, title, offer_download);
    if (!saved.saved) write_standard_error(saved.message + "\r\n");
}

void save_table(const ChartTable& table, const std::string& title) {
    const SavedSnapshot saved = save_table_snapshot(table, title, offer_download);
    if (!saved.saved) write_standard_error(saved.message + "\r\n");
}

class CanvasDriver final : public ChartDriver {
public:
    explicit CanvasDriver(const ChartRequest& request)
        : title_(request.title), canvas_(request.canvas), table_(request.table) {
        open_chart = this;
    }
    ~CanvasDriver() override { end(); }

    bool takes_enter() const override { return true; }

    void show() override { page_show_chart(); }

    const Canvas& canvas() const { return canvas_; }
    const ChartTable& table() const { return table_; }

    ChartEvent wait(WaitSource watch, int timeout_ms) override {
        const double deadline = timeout_ms < 0 ? 0 : emscripten_get_now() + timeout_ms;  // the clock only where it counts: keys typed ahead come here one each
        for (;;) {
            if (page_take_chart_enter()) return ChartEvent::enter;
            if (watch != WaitSource::none) {
                switch (wait_for_input(0)) {
                    case InputReadiness::ready: return ChartEvent::input_ready;
                    case InputReadiness::interrupted: return ChartEvent::signal;  // the caller looks at its flags
                    case InputReadiness::timeout: break;
                }
            }
            if (timeout_ms < 0) {
                page_wait_for_event(-1);
                continue;
            }
            const double left = deadline - emscripten_get_now();
            if (left <= 0) return ChartEvent::timeout;
            page_wait_for_event(int(std::ceil(left)));
        }
    }

    bool close(std::string& /*why*/) override {
        end();
        return true;
    }

    bool finish_at_exit(std::string& /*why*/) override {
        end();
        return true;
    }

    // What the window's Ctrl+S and Ctrl+T save, handed to the page as downloads.
    void save() const { save_chart(canvas_, title_); }
    void save_numbers() const { save_table(table_, title_); }

private:
    void end() {
        if (open_chart != this) return;
        open_chart = nullptr;
        if (closed_chart == nullptr) closed_chart = new ClosedChart;
        closed_chart->title = title_;
        closed_chart->canvas = canvas_;
        try {
            closed_chart->table = table_;
        } catch (const std::bad_alloc&) {
            closed_chart->table = ChartTable{};  // the page then shows no table rather than a short one
        }
        page_close_chart();
    }

    std::string title_;
    const Canvas& canvas_;
    const ChartTable& table_;
};

}  // namespace

std::unique_ptr<ChartDriver> open_canvas_driver(const ChartRequest& request) {
    return std::make_unique<CanvasDriver>(request);
}

// The chart on the page, as RGBA pixels (640 × 200, 4 bytes each): the open one, or else the one
// last closed; null before a chart. A byte of the canvas's rows is two pixels, made eight bytes
// of RGBA at once.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_chart_pixels() {
    static std::array<std::uint8_t, Canvas::width * Canvas::height * 4> rgba;
    static const auto pixel_pairs = [] {
        std::array<std::array<std::uint8_t, 8>, 256> pairs{};
        for (std::size_t byte = 0; byte < pairs.size(); ++byte) {
            const Rgb& left = palette[byte >> 4];  // the left pixel is the high nibble
            const Rgb& right = palette[byte & 0x0F];
            pairs[byte] = {left.r, left.g, left.b, 255, right.r, right.g, right.b, 255};
        }
        return pairs;
    }();
    const Canvas* canvas = open_chart != nullptr ? &open_chart->canvas()
                           : closed_chart != nullptr ? &closed_chart->canvas : nullptr;
    if (canvas == nullptr) return nullptr;
    const std::span<const std::uint8_t> rows = canvas->scanlines();
    std::uint8_t* out = rgba.data();
    for (std::size_t row = 0; row < rows.size(); row += Canvas::row_size)
        for (const std::uint8_t byte : rows.subspan(row + 1, Canvas::row_size - 1)) {  // after the filter byte
            std::memcpy(out, pixel_pairs[byte].data(), 8);
            out += 8;
        }
    return rgba.data();
}

// The page's "Save PNG" button: the open chart, or else the one last closed; nothing before a chart.
extern "C" EMSCRIPTEN_KEEPALIVE void web_save_chart() {
    if (open_chart != nullptr) open_chart->save();
    else if (closed_chart != nullptr) save_chart(closed_chart->canvas, closed_chart->title);
}

// The page's "Save table" button: the table behind the open chart, or else the one last closed.
extern "C" EMSCRIPTEN_KEEPALIVE void web_save_table() {
    if (open_chart != nullptr) open_chart->save_numbers();
    else if (closed_chart != nullptr) save_table(closed_chart->table, closed_chart->title);
}

// The table behind the open chart, or else the one last closed, tab-separated (chart_table.hpp):
// what "Copy table" puts on the clipboard and the page's data table shows. Null before a chart,
// and where the text cannot be made (memory).
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_chart_table() {
    static std::string text;
    const ChartTable* table = open_chart != nullptr ? &open_chart->table()
                              : closed_chart != nullptr ? &closed_chart->table : nullptr;
    if (table == nullptr) return nullptr;
    try {
        text = table_text(*table, TableText::tab_separated);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return text.c_str();
}
