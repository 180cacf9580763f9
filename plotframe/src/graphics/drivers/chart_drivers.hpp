// chart_drivers.hpp — the chart drivers of this build, in the order the graphics screen tries
// them: the first tried in turn whose opener works here shows or keeps the chart;
// PLOTFRAME_DRIVER=<name> takes a driver that can be named alone, also one not tried in turn.
//
// Usage:  for (const ChartDriverChoice& choice : chart_drivers())
//             if (choice.in_turn) if (ChartOpening o = choice.open(request); o.driver) ...
// Each kind of build has its table in a file of its own: chart_drivers.cpp beside this header
// for the native builds (the PNG file, the window, the terminal's pictures; the window's opener
// is the platform's, desktop_window_opener.hpp), web/src/graphics/drivers/chart_drivers.cpp for
// a page, each with its keeper of the table beside the chart. A new driver is a file with its opener
// and one line in a table.
#pragma once

#include <span>
#include <string_view>

#include "graphics/drivers/chart_driver.hpp"

struct ChartDriverChoice {
    std::string_view name;   // what it is; the PLOTFRAME_DRIVER value of one that can be named
    ChartDriverOpener open;
    bool in_turn;            // tried, in the table's order, when PLOTFRAME_DRIVER is not set
    bool by_name;            // taken alone when PLOTFRAME_DRIVER names it
};

std::span<const ChartDriverChoice> chart_drivers();

// What keeps the table behind the chart beside the chart's own driver, where a setting asks for
// it (the native builds: the file PLOTFRAME_TABLE names, table_file.hpp); nullptr otherwise and
// in a page, which shows its table itself.
std::unique_ptr<ChartDriver> open_table_keeper(const ChartRequest& request);
