// terminal_chart_driver.cpp — choosing what the terminal can show, drawing the chart below the
// dialogue, and the wait for Enter that reads the keyboard itself so that no key is echoed into
// the picture.
#include "graphics/drivers/terminal_chart_driver.hpp"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "graphics/drivers/terminal_image.hpp"
#include "graphics/drivers/terminal_probe.hpp"
#include "graphics/png_encoder.hpp"
#include "process/pending_input.hpp"
#include "platform/console_io.hpp"
#include "process/signals.hpp"

namespace {

enum class PictureKind { kitty, sixel, text };

// The terminal's cells, and their size in pixels: from the terminal's own record of its size,
// else from the window's size it answered, else 8 × 16.
TerminalGeometry terminal_geometry(int window_pixel_width = 0, int window_pixel_height = 0) {
    const TerminalSize size = terminal_size();
    TerminalGeometry geometry;
    geometry.columns = size.columns;
    geometry.rows = size.rows;
    int width = size.pixel_width, height = size.pixel_height;
    if (width == 0 || height == 0) {
        width = window_pixel_width;
        height = window_pixel_height;
    }
    const int cell_width = width / geometry.columns, cell_height = height / geometry.rows;
    if (cell_width >= 2 && cell_width <= 64 && cell_height >= 4 && cell_height <= 128) {  // else not believed
        geometry.cell_width = cell_width;
        geometry.cell_height = cell_height;
    }
    return geometry;
}

class TerminalChart : public ChartDriver {
public:
    TerminalChart(PictureKind kind, const TerminalGeometry& geometry, bool through_tmux, const Canvas& canvas)
        : kind_(kind), geometry_(geometry), through_tmux_(through_tmux), canvas_(canvas) {}

    bool takes_enter() const override { return true; }

    // Memory that runs out while the picture is made abandons this drawing of it; the chart is
    // then reported as not shown.
    void show() override {
        try {
            draw();
        } catch (const std::bad_alloc&) {
            if (failure_.empty()) failure_ = std::string("the chart could not be shown: ") + std::strerror(ENOMEM);
        }
    }

    // The keyboard is standard input (`watch` is it, or none once it has ended); its keys are
    // read here, through the platform, so that none reaches the line editor's echo.
    ChartEvent wait(WaitSource watch, int timeout_ms) override {
        if (watch == WaitSource::none) return ChartEvent::enter;  // the keyboard has ended: nothing else can end the wait
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            switch (wait_for_input(timeout_ms < 0 ? -1 : std::max(0, int(left.count())))) {
            case InputReadiness::interrupted: return ChartEvent::signal;
            case InputReadiness::timeout: return ChartEvent::timeout;
            case InputReadiness::ready: break;
            }
            char bytes[256];
            const long n = read_input(bytes, sizeof bytes);  // what was given back comes first
            if (n < 0 && errno == EINTR) return ChartEvent::signal;
            if (n <= 0) return ChartEvent::input_ready;  // the end of input: the reader's to see
            const std::string keys(bytes, std::size_t(n));
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const char key = keys[k];
                if (key == '\r' || key == '\n') {
                    const std::size_t rest = key == '\r' && k + 1 < keys.size() && keys[k + 1] == '\n' ? k + 2 : k + 1;
                    give_back_input(std::string_view(keys).substr(rest));
                    return ChartEvent::enter;
                }
                if (key == 3 || key == 4 || key == 26) {  // Ctrl-C, Ctrl-D, Ctrl-Z: the reader acts on them
                    give_back_input(std::string_view(keys).substr(k));
                    return ChartEvent::input_ready;
                }
            }
            // Other keys are dropped, and the wait goes on for the rest of its time.
        }
    }

    bool close(std::string& why) override {
        show();  // a chart whose Enter was read ahead has not been drawn yet
        return report(why);
    }

    bool finish_at_exit(std::string& why) override { return report(why); }

private:
    // The picture, drawn where it was drawn before or below the cursor, when the canvas has
    // changed since.
    void draw() {
        const std::span<const std::uint8_t> pixels = canvas_.scanlines();
        if (std::ranges::equal(shown_, pixels)) return;  // on the screen already
        shown_.assign(pixels.begin(), pixels.end());

        int rows = 0;
        std::string picture = this->picture(rows);
        if (picture.empty()) return;
        if (through_tmux_ && kind_ != PictureKind::text) picture = tmux_passthrough(picture);
        std::string frame = "\r";
        if (drawn_rows_ > 0)
            frame += "\x1b[" + std::to_string(drawn_rows_) + "A";  // CUU: back to the top of the last picture
        else
            frame += std::string(std::size_t(rows), '\n') + "\x1b[" + std::to_string(rows) + "A";  // room below, then back up
        if (kind_ == PictureKind::text) {
            frame += picture;  // its rows end with CR LF
        } else {
            frame += "\x1b" "7";                                 // DECSC: the picture's top-left corner
            frame += picture;                                    // the terminal may move the cursor
            frame += "\x1b" "8";                                 // DECRC: back to that corner
            frame += "\x1b[" + std::to_string(rows) + "B";     // CUD: the line below the picture
        }
        drawn_rows_ = rows;
        flush_console_output();  // the dialogue's text comes first
        // A reader that closed the pipe (EPIPE) has taken what it wanted, as of the text: no failure.
        if (!write_standard_output(frame) && errno != EPIPE && failure_.empty())
            failure_ = std::string("the chart could not be shown: ") + std::strerror(errno);
    }

    // The picture's bytes and the rows of cells it covers.
    std::string picture(int& rows) {
        switch (kind_) {
        case PictureKind::kitty: {
            const ImageLayout layout = fit_kitty_cells(geometry_);
            const std::string png = encode_png(canvas_, PngForm::canvas);  // the terminal stretches it over 4:3 cells
            rows = layout.rows;
            return kitty_image(png, layout);
        }
        case PictureKind::sixel: {
            const ImageLayout layout = fit_image(geometry_);
            std::string sixel, why;
            if (!sixel_image(canvas_, layout, sixel, why)) {
                failure_ = why;
                return {};
            }
            rows = layout.rows;
            return sixel;
        }
        case PictureKind::text: break;
        }
        const TextChartLayout layout = fit_text_chart(geometry_);
        rows = layout.rows;
        return text_chart(canvas_, layout);
    }

    bool report(std::string& why) const {
        if (failure_.empty()) return true;
        why = failure_;
        return false;
    }

    PictureKind kind_;
    TerminalGeometry geometry_;
    bool through_tmux_;
    const Canvas& canvas_;
    std::vector<std::uint8_t> shown_;  // the canvas as last drawn; empty before the first time
    int drawn_rows_ = 0;               // rows of cells the last picture covers
    std::string failure_;              // why the picture could not be shown
};

}  // namespace

std::unique_ptr<ChartDriver> open_terminal_chart_driver(const ChartRequest& request) {
    if (!input_is_terminal() || !output_is_terminal() || terminal_is_dumb()) return nullptr;
    TerminalGeometry geometry = terminal_geometry();
    PictureKind kind = PictureKind::text;
    const bool tmux = inside_tmux();
    const bool passthrough = tmux && tmux_allows_passthrough();
    if (!tmux || passthrough) {
        // Typed-ahead keys are read with the answers: all of them go back to the console.
        flush_console_output();
        enter_key_test_mode();
        ProbeOptions options;
        options.through_tmux = passthrough;
        options.ask_window_pixels = !tmux && (terminal_size().pixel_width == 0 || terminal_size().pixel_height == 0);
        const TerminalAnswers answers = probe_terminal(options);
        leave_key_mode();
        give_back_input(answers.other_input);
        if (answers.interrupted) check_interrupt();
        if (answers.kitty) kind = PictureKind::kitty;
        else if (answers.sixel && sixel_available()) kind = PictureKind::sixel;
        geometry = terminal_geometry(answers.window_pixel_width, answers.window_pixel_height);
    }
    return std::make_unique<TerminalChart>(kind, geometry, passthrough, request.canvas);
}

std::unique_ptr<ChartDriver> open_kitty_chart_driver(const ChartRequest& request) {
    return std::make_unique<TerminalChart>(PictureKind::kitty, terminal_geometry(), inside_tmux(), request.canvas);
}

std::unique_ptr<ChartDriver> open_sixel_chart_driver(const ChartRequest& request) {
    if (!sixel_available()) return nullptr;
    return std::make_unique<TerminalChart>(PictureKind::sixel, terminal_geometry(), inside_tmux(), request.canvas);
}

std::unique_ptr<ChartDriver> open_text_chart_driver(const ChartRequest& request) {
    return std::make_unique<TerminalChart>(PictureKind::text, terminal_geometry(), false, request.canvas);
}
