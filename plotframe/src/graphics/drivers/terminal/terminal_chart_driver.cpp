// terminal_chart_driver.cpp — choosing what the terminal can show, drawing the chart below the
// dialogue, and the wait for Enter that reads the keyboard itself so that no key is echoed into
// the picture.
#include "graphics/drivers/terminal/terminal_chart_driver.hpp"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "graphics/drivers/terminal/kitty_image.hpp"
#include "graphics/drivers/terminal/sixel_image.hpp"
#include "graphics/drivers/terminal/terminal_picture.hpp"
#include "graphics/drivers/terminal/terminal_probe.hpp"
#include "graphics/drivers/terminal/text_chart.hpp"
#include "graphics/png_encoder.hpp"
#include "platform/pending_input.hpp"
#include "platform/console_io.hpp"
#include "process/signals.hpp"

namespace {

enum class PictureKind { kitty, sixel, text };

// TERM=linux: the Linux console, which shows text only and its own colour rule.
bool linux_console() {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::string_view(term) == "linux";
}

TextColours text_colours() { return linux_console() ? TextColours::linux_console : TextColours::sgr16; }

// A cell's size in pixels, where someone said it: the terminal's own record of its size (the
// pseudo-terminal's pixels over its cells), else its answer for a cell (CSI 16 t), else its
// window's (CSI 14 t) over its cells. Sizes no terminal has are not believed.
struct CellPixels {
    int width = 0, height = 0;  // 0 × 0: not known
    bool known() const { return width > 0; }
};

CellPixels cell_pixels(const TerminalSize& size, const TerminalAnswers& answers = {}) {
    const auto believable = [](int width, int height) {
        return width >= 2 && width <= 64 && height >= 4 && height <= 128;
    };
    const int rows = std::max(size.rows, 1), columns = std::max(size.columns, 1);
    const std::pair<int, int> candidates[] = {
        {size.pixel_width / columns, size.pixel_height / rows},
        {answers.cell_pixel_width, answers.cell_pixel_height},
        {answers.window_pixel_width / columns, answers.window_pixel_height / rows},
    };
    for (const auto& [width, height] : candidates)
        if (believable(width, height)) return {width, height};
    return {};
}

// The terminal's cells and their pixels; 8 × 16 where nobody said.
TerminalGeometry terminal_geometry(const TerminalSize& size, CellPixels cell) {
    TerminalGeometry geometry;
    geometry.columns = size.columns;
    geometry.rows = size.rows;
    if (cell.known()) {
        geometry.cell_width = cell.width;
        geometry.cell_height = cell.height;
    }
    return geometry;
}

class TerminalChart : public ChartDriver {
public:
    TerminalChart(PictureKind kind, CellPixels cell, bool through_tmux, const Canvas& canvas)
        : kind_(kind), cell_(cell), size_(terminal_size()), geometry_(terminal_geometry(size_, cell)),
          through_tmux_(through_tmux), canvas_(canvas) {}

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
        show_at_a_new_size();  // a resize ends a wait, as every signal does, and is drawn at the next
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
    // The picture, drawn where it was drawn before or below the cursor (at the top after a
    // resize), when the canvas has changed since.
    void draw() {
        const std::span<const std::uint8_t> pixels = canvas_.scanlines();
        if (std::ranges::equal(shown_, pixels)) return;  // on the screen already
        shown_.assign(pixels.begin(), pixels.end());

        int rows = 0;
        std::string picture = this->picture(rows);
        if (picture.empty()) return;
        if (kind_ != PictureKind::text) picture = wrapped(picture);
        std::string frame;
        if (resized_) {
            // The terminal has changed its size: whatever it kept of the old picture (cut off,
            // rewrapped, scrolled) goes, and the picture is drawn afresh at the top.
            if (kind_ == PictureKind::kitty) frame += wrapped("\x1b_Ga=d,q=2\x1b\\");  // kitty: every placement off
            frame += "\x1b[H\x1b[2J";  // CUP to the top-left corner, ED: the whole screen cleared
            resized_ = false;
        } else {
            frame += "\r";
            if (drawn_rows_ > 0)
                frame += "\x1b[" + std::to_string(drawn_rows_) + "A";  // CUU: back to the top of the last picture
            else
                frame += std::string(std::size_t(rows), '\n') + "\x1b[" + std::to_string(rows) + "A";  // room below, then back up
        }
        if (kind_ == PictureKind::text) {
            frame += picture;  // its rows end with CR LF
        } else if (kind_ == PictureKind::sixel && !cell_.known()) {
            // Its rows in cells are a guess: the terminal puts the cursor on the picture's last
            // row, as xterm does, and the line below it is the one after that.
            frame += picture;
            frame += "\r\n";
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

    // An image sequence as it reaches the terminal: inside tmux, through its passthrough.
    std::string wrapped(std::string_view sequence) const {
        return through_tmux_ ? tmux_passthrough(sequence) : std::string(sequence);
    }

    // The chart drawn again, whole, when the terminal has changed its size (SIGWINCH) since it
    // was drawn; a cell keeps the size it had unless the terminal now tells it.
    void show_at_a_new_size() {
        const TerminalSize now = terminal_size();
        if (now.rows == size_.rows && now.columns == size_.columns && now.pixel_width == size_.pixel_width &&
            now.pixel_height == size_.pixel_height)
            return;
        size_ = now;
        if (const CellPixels told = cell_pixels(now); told.known()) cell_ = told;
        geometry_ = terminal_geometry(size_, cell_);
        if (shown_.empty()) return;  // not drawn yet: it will be at its new size
        resized_ = true;
        shown_.clear();
        show();
    }

    // The picture's bytes and the rows of cells it covers.
    std::string picture(int& rows) {
        switch (kind_) {
        case PictureKind::kitty: {
            const ImageLayout layout = fit_kitty_cells(geometry_);
            const std::string png = encode_png(canvas_, PngForm::compact);  // the terminal stretches it over 4:3 cells
            rows = layout.rows;
            return kitty_image(png, layout);
        }
        case PictureKind::sixel: {
            const ImageLayout layout = fit_image(geometry_);
            rows = layout.rows;
            return sixel_image(canvas_, layout);
        }
        case PictureKind::text: break;
        }
        const TextChartLayout layout = fit_text_chart(geometry_);
        rows = layout.rows;
        return text_chart(canvas_, layout, text_colours());
    }

    bool report(std::string& why) const {
        if (failure_.empty()) return true;
        why = failure_;
        return false;
    }

    PictureKind kind_;
    CellPixels cell_;            // a cell's pixels, where known
    TerminalSize size_;          // the terminal's size when last looked at
    TerminalGeometry geometry_;  // from the two above
    bool resized_ = false;       // the next picture is drawn afresh at the top
    bool through_tmux_;
    const Canvas& canvas_;
    std::vector<std::uint8_t> shown_;  // the canvas as last drawn; empty before the first time
    int drawn_rows_ = 0;               // rows of cells the last picture covers
    std::string failure_;              // why the picture could not be shown
};

}  // namespace

std::unique_ptr<ChartDriver> open_terminal_chart_driver(const ChartRequest& request) {
    if (!input_is_terminal() || !output_is_terminal() || terminal_is_dumb()) return nullptr;
    PictureKind kind = PictureKind::text;
    CellPixels cell = cell_pixels(terminal_size());
    const bool tmux = inside_tmux();
    const bool passthrough = tmux && tmux_allows_passthrough();
    // The Linux console shows text only; tmux without passthrough has the text chart too, and
    // so has a console that cannot give answers back.
    flush_console_output();
    if (!linux_console() && (!tmux || passthrough) && enter_answer_mode()) {
        // Typed-ahead keys are read with the answers: all of them go back to the console.
        ProbeOptions options;
        options.ask_kitty = passthrough || !behind_multiplexer();
        options.through_tmux = passthrough;
        options.ask_pixels = !tmux && !cell.known();
        const TerminalAnswers answers = probe_terminal(options);
        leave_key_mode();
        give_back_input(answers.other_input);
        if (answers.interrupted) check_interrupt();
        if (answers.kitty) kind = PictureKind::kitty;
        else if (answers.sixel) kind = PictureKind::sixel;
        cell = cell_pixels(terminal_size(), answers);
    }
    return std::make_unique<TerminalChart>(kind, cell, passthrough, request.canvas);
}

std::unique_ptr<ChartDriver> open_kitty_chart_driver(const ChartRequest& request) {
    return std::make_unique<TerminalChart>(PictureKind::kitty, cell_pixels(terminal_size()), inside_tmux(), request.canvas);
}

std::unique_ptr<ChartDriver> open_sixel_chart_driver(const ChartRequest& request) {
    return std::make_unique<TerminalChart>(PictureKind::sixel, cell_pixels(terminal_size()), inside_tmux(), request.canvas);
}

std::unique_ptr<ChartDriver> open_text_chart_driver(const ChartRequest& request) {
    return std::make_unique<TerminalChart>(PictureKind::text, cell_pixels(terminal_size()), false, request.canvas);
}
