// canvas_chart_driver.hpp — the chart on the page's <canvas>: the browser build's one chart driver.
//
// Usage:  std::unique_ptr<ChartDriver> driver = open_canvas_driver({"freqchar", canvas});
//         driver->show();  while (driver->wait(standard_input_source(), 20) == ChartEvent::timeout) ...
// show() puts the 640 × 200 canvas on the page (the page shows it at 4:3, pixels kept crisp); a
// click on the chart, or Enter while the chart has the focus, ends the wait for Enter, and so
// does Enter typed in the terminal, which reaches the program as input. While the chart is open,
// and after it has closed (it stays on the page), also after the program has ended, the page's
// "Save PNG" button (or Ctrl+S on the chart) saves what the window's Ctrl+S saves, the view
// (1280 × 960) as a PNG named "<title>-YYYYMMDD-HHMMSS.png", as a download; its "Save table"
// button what Ctrl+T saves, the table behind the chart as "<title>-YYYYMMDD-HHMMSS.csv", and
// web_chart_table() gives that table tab-separated, for "Copy table" and the page's data table.
// Errors: the opener never fails in a page; close() and finish_at_exit() always succeed (the
// driver keeps no file). A snapshot that cannot be made is reported on standard error.
// Limits: one chart per page at a time.
#pragma once

#include <memory>

#include "graphics/drivers/chart_driver.hpp"

std::unique_ptr<ChartDriver> open_canvas_driver(const ChartRequest& request);
