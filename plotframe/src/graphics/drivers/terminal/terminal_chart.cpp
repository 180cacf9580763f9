// terminal_chart.cpp — drawing the chart below the dialogue in the form chosen, again at a new
// size, and inside tmux at the pane's place on the outer terminal.
#include "graphics/drivers/terminal/terminal_chart.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "graphics/drivers/terminal/kitty_image.hpp"
#include "graphics/drivers/terminal/sixel_image.hpp"
#include "graphics/drivers/terminal/terminal_chart_keys.hpp"
#include "graphics/drivers/terminal/terminal_picture.hpp"
#include "graphics/drivers/terminal/text_chart.hpp"
#include "graphics/png_encoder.hpp"
#include "platform/terminal_kind.hpp"

CellPixels cell_pixels(const TerminalSize& size, const TerminalAnswers& answers) {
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

namespace {

// The id of the kitty images shown through tmux ("PF").
constexpr int tmux_image_id = 0x5046;

// The Linux console shows text only, by its own colour rule.
TextColours text_colours() { return terminal_kind().linux_console ? TextColours::linux_console : TextColours::sgr16; }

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
    // tmux: the pane the images pass through to the outer terminal from; nullopt outside tmux.
    TerminalChart(PictureKind kind, CellPixels cell, std::optional<TmuxPane> tmux, const Canvas& canvas)
        : kind_(kind), cell_(cell), size_(terminal_size()), geometry_(terminal_geometry(size_, cell)),
          tmux_(tmux), canvas_(canvas) {}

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

    // The keyboard's keys are read by the chart itself (terminal_chart_keys.hpp).
    ChartEvent wait(WaitSource watch, int timeout_ms) override {
        if (watch == WaitSource::none) return ChartEvent::enter;  // the keyboard has ended: nothing else can end the wait
        show_at_a_new_size();  // a resize ends a wait, as every signal does, and is drawn at the next
        return wait_for_enter_key(timeout_ms);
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
        if (tmux_ && kind_ != PictureKind::text) {
            draw_through_tmux(picture, rows);
            return;
        }
        std::string frame;
        if (resized_) {
            // The terminal has changed its size: whatever it kept of the old picture (cut off,
            // rewrapped, scrolled) goes, and the picture is drawn afresh at the top.
            if (kind_ == PictureKind::kitty) frame += "\x1b_Ga=d,q=2\x1b\\";  // kitty: every placement off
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
        write(frame);
    }

    // An image inside tmux: tmux does not see it, and writes it to the outer terminal wherever
    // that terminal's cursor is at the time, which is not the pane's cursor (tmux moves it only
    // as it draws cells, and draws the pane's line feeds and text after a passthrough that came
    // with them). So the picture has a place fixed in the pane, the bottom rows but one (room
    // made below the dialogue first, as elsewhere; at the top after a resize), and goes there
    // by the outer terminal's own coordinates. Setting the scroll region (all of the pane) makes
    // tmux write what it holds before the picture. A kitty image that tmux scrolled or redrew
    // around is taken off first, as tmux's redrawing would otherwise leave it standing: the
    // images shown through tmux have one id, which kitty replaces when it comes again, and
    // which is taken off by name first for the terminals that keep a replaced image's place;
    // no other image (another pane's) goes with it.
    void draw_through_tmux(std::string_view picture, int rows) {
        std::string frame;
        if (resized_) {
            *tmux_ = ask_tmux_pane(terminal_kind().tmux_pane);  // the layout may have changed too
            frame += "\x1b[H\x1b[2J";
            top_row_ = 0;
            resized_ = false;
        } else if (drawn_rows_ == 0) {
            frame += "\r" + std::string(std::size_t(rows), '\n');  // room below the dialogue
            top_row_ = std::max(0, size_.rows - 1 - rows);
        }
        frame += "\x1b[r";                                                  // DECSTBM: the whole pane
        frame += "\x1b[" + std::to_string(top_row_ + 1) + ";1H";            // CUP: the picture's corner
        std::string image;
        if (kind_ == PictureKind::kitty)  // kitty: the image of that id off, with its data (d=I)
            image += "\x1b_Ga=d,d=I,i=" + std::to_string(tmux_image_id) + ",q=2\x1b\\";
        image += "\x1b[" + std::to_string(tmux_->top + top_row_ + 1) + ";" + std::to_string(tmux_->left + 1) + "H";
        image += picture;
        frame += "\x1b" "7";                                                // DECSC
        frame += tmux_passthrough(image);
        frame += "\x1b" "8";                                                // DECRC
        frame += "\x1b[" + std::to_string(rows) + "B";                      // CUD: the line below the picture
        drawn_rows_ = rows;
        write(frame);
    }

    void write(std::string_view frame) {
        flush_console_output();  // the dialogue's text comes first
        // A reader that closed the pipe (EPIPE) has taken what it wanted, as of the text: no failure.
        if (!write_standard_output(frame) && errno != EPIPE && failure_.empty())
            failure_ = std::string("the chart could not be shown: ") + std::strerror(errno);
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
            return kitty_image(png, layout, tmux_ ? tmux_image_id : 0);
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
    std::optional<TmuxPane> tmux_;  // the pane the images pass through from, inside tmux
    int top_row_ = 0;               // inside tmux: the pane's row of the picture's top
    const Canvas& canvas_;
    std::vector<std::uint8_t> shown_;  // the canvas as last drawn; empty before the first time
    int drawn_rows_ = 0;               // rows of cells the last picture covers
    std::string failure_;              // why the picture could not be shown
};

}  // namespace

std::unique_ptr<ChartDriver> make_terminal_chart(PictureKind kind, CellPixels cell, std::optional<TmuxPane> tmux,
                                                 const Canvas& canvas) {
    return std::make_unique<TerminalChart>(kind, cell, tmux, canvas);
}
