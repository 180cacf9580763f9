// The one graphics screen behind the classic operations: a canvas, its drawing state, and the
// driver that shows it (a window) or keeps it (a PNG file).
#include "plotframe/graph.hpp"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "graphics/canvas.hpp"
#include "process/exit_path.hpp"
#include "plotframe/console.hpp"
#include "graphics/drivers/png_driver.hpp"
#include "console/reader.hpp"
#include "process/terminal.hpp"
#include "graphics/drivers/window_driver.hpp"
#include "console/writer.hpp"

namespace {
enum class Driver { closed, image, window };

struct DrawingState {
    int colour = 15;
    int background = 0;
    LineStyle line_style = LineStyle::solid;
    int magnification = 1;
};

Canvas canvas;
DrawingState state;
int result_code = 0;
Driver active_driver = Driver::closed;
std::string image_path;
PngForm image_form = PngForm::canvas;
std::unique_ptr<Window> window;

void save_image() {
    std::string why;
    if (!write_png(canvas, image_form, image_path, why)) {
        flush_output();
        std::fprintf(stderr, "The chart was not saved: %s\n", why.c_str());
        set_failure_status(1);
    }
}

// The screen's end: the image written, the console no longer waiting on the window. Whoever
// calls it has dealt with the window.
void end_screen() {
    set_console_input_waiter(nullptr);
    if (active_driver == Driver::image) save_image();
    active_driver = Driver::closed;
}

// Finishes the screen when the program ends with it open (a run-time error, Ctrl-C, the lost
// connection of a window). The window is left to the end of the process, which closes it with
// the connection: tearing SDL down here would hang on a display that has gone away.
void finish_screen_at_exit() {
    (void)window.release();
    end_screen();
}

// Waiting for keyboard input while the window shows the chart: the window is kept alive and
// Enter in it counts as a line end.
InputWait wait_with_window(int fd) {
    window->present();
    for (;;) {
        check_interrupt();
        switch (window->wait(fd, 20)) {
            case WaitEvent::input_ready: return InputWait::readable;
            case WaitEvent::enter: return InputWait::line_end;
            case WaitEvent::timeout: break;
        }
    }
}
}  // namespace

void InitGraph(int& /*driver*/, int& mode, std::string_view /*driver_directory*/) {
    ensure_exit_path();
    if (active_driver != Driver::closed) return;
    const char* png = std::getenv("PLOTFRAME_PNG");
    if (png && *png) {
        image_form = png_form_from_environment();
        image_path = png;
        active_driver = Driver::image;
    } else {
        window = Window::open(program_invocation_short_name, canvas);
        if (!window) {
            result_code = -2;
            return;
        }
        active_driver = Driver::window;
        set_console_input_waiter(wait_with_window);
    }
    set_screen_finisher(finish_screen_at_exit);
    state = DrawingState{};  // the canvas starts black, as a newly opened screen
    mode = 0;
}

int GraphResult() {
    int code = result_code;
    result_code = 0;
    return code;
}

std::string GraphErrorMsg(int code) {
    switch (code) {
        case 0: return "No error";
        case -1: return "(BGI) graphics not installed";
        case -2: return "Graphics hardware not detected";
        case -3: return "Device driver file not found (PLOTFRAME.DRV)";
        case -4: return "Invalid device driver file (PLOTFRAME.DRV)";
        case -5: return "Not enough memory to load driver";
        case -6: return "Out of memory in scan fill";
        case -7: return "Out of memory in flood fill";
        case -8: return "Font file not found (PLOTFRAME.FNT)";
        case -9: return "Not enough memory to load font";
        case -10: return "Invalid graphics mode for selected driver";
        case -11: return "Graphics error";
        case -12: return "Graphics I/O error";
        case -13: return "Invalid font file (PLOTFRAME.FNT)";
        case -14: return "Invalid font number";
        case -18: return "Invalid version";
        default: return "Graphics error (" + std::to_string(code) + ")";
    }
}

void SetGraphMode(int /*mode*/) { state = DrawingState{}; }

void SetBkColor(int colour) { state.background = colour; }
void ClearViewPort() { canvas.fill(state.background); }
void SetActivePage(int /*page*/) {}
void SetColor(int colour) { state.colour = colour; }

void SetLineStyle(int style, int /*pattern*/, int /*thickness*/) {
    state.line_style = style == 1 ? LineStyle::dotted : LineStyle::solid;
}

void SetTextStyle(int /*font*/, int /*direction*/, int magnification) {
    state.magnification = magnification < 1 ? 1 : magnification;
}

void Line(int x1, int y1, int x2, int y2) { canvas.line(x1, y1, x2, y2, state.colour, state.line_style); }
void PutPixel(std::int64_t x, std::int64_t y, int colour) { canvas.put_pixel(x, y, colour); }

void OutTextXY(int x, int y, std::string_view cp866_text) {
    canvas.text(x, y, cp866_text, state.magnification, state.colour);
}

void CloseGraph() {
    if (active_driver == Driver::closed) return;
    set_screen_finisher(nullptr);
    window.reset();
    end_screen();
}

bool open_chart_screen(std::string_view driver_directory) {
    int driver = 0, mode = 0;
    InitGraph(driver, mode, driver_directory);
    int result = GraphResult();
    if (result != 0) {
        write_text(GraphErrorMsg(result));
        write_line_end();
        return false;
    }
    SetGraphMode(0);
    SetBkColor(11);
    ClearViewPort();
    return true;
}
