// The one graphics screen behind the classic operations: a canvas, its drawing state, and the
// chart driver that shows it (a window, a picture in the terminal) or keeps it (a PNG file).
#include "plotframe/graph.hpp"

#include <cstdlib>
#include <memory>
#include <string_view>

#include "base/escaped_text.hpp"
#include "console/console.hpp"
#include "graphics/canvas.hpp"
#include "graphics/chart_table.hpp"
#include "graphics/drivers/chart_drivers.hpp"
#include "plotframe/console.hpp"
#include "platform/console_io.hpp"
#include "platform/program_name.hpp"
#include "platform/wait.hpp"
#include "process/exit_path.hpp"
#include "process/signals.hpp"

namespace {
struct DrawingState {
    int colour = 15;
    int background = 0;
    LineStyle line_style = LineStyle::solid;
    int magnification = 1;
};

Canvas canvas;
ChartTable table;  // the numbers behind the chart, as the program adds them while it is open
DrawingState state;
int result_code = 0;
std::unique_ptr<ChartDriver> chart;         // the open chart's driver; nullptr while the chart is closed
std::unique_ptr<ChartDriver> table_keeper;  // what keeps the table beside it (a file), if anything

std::unique_ptr<ChartDriver> open_chart_driver(const ChartRequest& request) {
    const char* forced = std::getenv("PLOTFRAME_DRIVER");
    if (forced == nullptr || *forced == '\0') {
        for (const ChartDriverChoice& choice : chart_drivers())
            if (choice.in_turn)
                if (ChartOpening opening = choice.open(request); opening.driver) return std::move(opening.driver);
        return nullptr;
    }
    std::string accepted;
    for (const ChartDriverChoice& choice : chart_drivers()) {
        if (!choice.by_name) continue;
        if (forced == choice.name) {
            ChartOpening opening = choice.open(request);
            if (!opening.driver && !opening.why_not.empty())
                end_on_bad_setting("PLOTFRAME_DRIVER=" + std::string(forced) + " " + opening.why_not);
            return std::move(opening.driver);
        }
        accepted += accepted.empty() ? "" : ", ";
        accepted += choice.name;
    }
    end_on_bad_setting("PLOTFRAME_DRIVER=" + escaped_text(forced) + " is not a chart driver; it may be one of " + accepted);
}

void report_lost(std::string_view what, const std::string& why) {
    flush_console_output();
    write_standard_error("The " + std::string(what) + " was not saved: " + why + "\n");
    set_failure_status(1);
}

// The chart's driver and the table's keeper done with, at CloseGraph or at the end of the
// program. The console's text goes out first, so that a table written into standard output
// follows what the program wrote before it.
void end_chart(bool at_exit) {
    std::string why;
    if (!(at_exit ? chart->finish_at_exit(why) : chart->close(why))) report_lost("chart", why);
    chart.reset();
    if (!table_keeper) return;
    flush_console_output();
    if (!(at_exit ? table_keeper->finish_at_exit(why) : table_keeper->close(why))) report_lost("table", why);
    table_keeper.reset();
}

// Finishes the chart when the program ends with it open (a run-time error, Ctrl-C, the lost
// connection of a window): what the driver keeps is kept, and so is the table of the points
// computed so far, and nothing is torn down that could block on a display that has gone away.
void finish_chart_at_exit() {
    set_console_input_waiter(nullptr);
    end_chart(true);
}

// Waiting for keyboard input while a chart that takes Enter is shown: the chart is kept alive
// and Enter in it counts as a line end.
InputWait wait_with_chart(bool input_open) {
    chart->show();
    // The chart reads what comes up to Enter, and the reader the rest: what the pipe holds may be
    // read at once, not a byte per wait.
    struct ReadAhead {
        ReadAhead() { read_ahead_while_waiting(true); }
        ~ReadAhead() { read_ahead_while_waiting(false); }
    } read_ahead;
    for (;;) {
        check_interrupt();
        // No time limit: a signal ends the wait at once, also one that came after the check
        // above, and the wait sleeps until then.
        switch (chart->wait(input_open ? standard_input_source() : WaitSource::none, -1)) {
            case ChartEvent::input_ready: return InputWait::readable;
            case ChartEvent::enter: return InputWait::line_end;
            case ChartEvent::signal:
            case ChartEvent::timeout:
            case ChartEvent::save_table: break;
        }
    }
}
}  // namespace

void InitGraph(int& /*driver*/, int& mode, std::string_view /*driver_directory*/) {
    start_console();  // the exit path and the signals, also for a program that draws before it talks
    if (chart) return;
    const ChartRequest request{program_name(), canvas, table};
    chart = open_chart_driver(request);
    if (!chart) {
        result_code = -2;
        return;
    }
    table.name_columns({});
    table_keeper = open_table_keeper(request);
    if (chart->takes_enter()) set_console_input_waiter(wait_with_chart);
    set_exit_step(ExitStep::finish_chart, finish_chart_at_exit);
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
    if (!chart) return;
    set_exit_step(ExitStep::finish_chart, nullptr);
    set_console_input_waiter(nullptr);
    end_chart(false);
}

void table_columns(std::string_view first, std::string_view second, std::string_view third) {
    table.name_columns({first, second, third});
}

void table_row(Real first, Real second, Real third) {
    if (chart) table.add_row({first.value, second.value, third.value});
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
