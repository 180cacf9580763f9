// chart_driver.hpp — a way to show or keep the chart: the interface every graphics driver
// implements, and the opener each driver file offers.
//
// Usage:  std::unique_ptr<ChartDriver> driver = open_window_driver({"freqchar", canvas});
//         if (!driver) ...;                       // not available here: try the next driver
//         driver->show();                         // the canvas as it is now
//         while (driver->wait(standard_input_source(), -1) == ChartEvent::signal) check_interrupt();
//         std::string why;  if (!driver->close(why)) report(why);
// The graphics screen (graph.cpp) owns the canvas and picks a driver from its build's table
// (chart_drivers.hpp); a driver only reads the canvas. Adding a driver is a file with an opener
// and one line in the table.
// Errors: an opener returns nullptr when the driver cannot work here (no display, no terminal,
// a library missing); one that can also tell why it did not open (a setting it needs is missing)
// returns a ChartOpening with the reason. close() and finish_at_exit() return false with a
// readable reason when what the driver keeps (a file) could not be written.
#pragma once

#include <memory>
#include <string>

#include "graphics/canvas.hpp"
#include "graphics/chart_table.hpp"
#include "platform/wait.hpp"

enum class ChartEvent {
    input_ready,  // the watched source can be read
    enter,        // Enter in the chart (or a window's close button): ends the wait for Enter
    signal,       // a signal arrived: the caller looks at its flags
    timeout,      // the time ran out
    save_table,   // Ctrl+T in a window: the window's driver saves the table and waits on; never
                  // returned by a driver
};

class ChartDriver {
public:
    virtual ~ChartDriver() = default;

    // Whether the chart itself takes Enter: the console then waits on the driver, and the end
    // of standard input does not end the wait for Enter. A file driver says false.
    virtual bool takes_enter() const = 0;
    virtual void show() = 0;  // draws the canvas as it is now
    // Waits up to timeout_ms (< 0: no limit) for Enter in the chart or input on `watch`
    // (WaitSource::none: nothing); a signal ends the wait at once with ChartEvent::signal, so the
    // caller can look at its flags, also one that came just before the wait began (the wait
    // watches wake_up_source(), wake_up.hpp).
    virtual ChartEvent wait(WaitSource watch, int timeout_ms) = 0;
    // CloseGraph: the chart is done with (a file written, a window closed, a terminal picture
    // left behind with the cursor below it).
    virtual bool close(std::string& why) = 0;
    // The program ends with the chart open (a run-time error, Ctrl-C, a signal): keep what is
    // kept (a file), leave the terminal sane, and nothing that could block (a lost display).
    virtual bool finish_at_exit(std::string& why) = 0;
};

inline const ChartTable no_table;  // the table of a request that names none

struct ChartRequest {
    std::string title;                     // the program's name: window title, snapshot names
    const Canvas& canvas;                  // read-only, lives as long as the program
    const ChartTable& table = no_table;    // the numbers behind the chart, as the program adds them
};

// What an opener made of the request: the driver, or none and, where a setting is at fault, why.
struct ChartOpening {
    std::unique_ptr<ChartDriver> driver;  // nullptr: not opened
    // Empty when the driver cannot work here at all; else what it needs that the settings do not
    // give, as the end of a sentence about the driver ("needs PLOTFRAME_PNG, the file to write
    // the chart to"). A driver named by PLOTFRAME_DRIVER that says why ends the program with it.
    std::string why_not;
};

using ChartDriverOpener = ChartOpening (*)(const ChartRequest& request);

// The table's opener for a driver whose opener only opens or not (returns nullptr), never
// telling why.
template <std::unique_ptr<ChartDriver> (*open)(const ChartRequest&)>
ChartOpening opening_of(const ChartRequest& request) {
    return {open(request), {}};
}
