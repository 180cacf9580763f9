// chart_drivers.hpp — the chart drivers of this build, in the order the graphics screen tries
// them: the first whose opener works here shows or keeps the chart; PLOTFRAME_DRIVER=<name>
// takes that one alone, also one that is not tried in turn.
//
// Usage:  for (const ChartDriverChoice& choice : chart_drivers()) if (auto d = choice.open(r)) ...
// Each build has its table in a file of its own: chart_drivers.cpp beside this header for Linux
// and macOS (the PNG file, the window), web/src/graphics/drivers/chart_drivers.cpp for a page.
// A new driver is a file with its opener and one line in a table.
#pragma once

#include <span>

#include "graphics/drivers/chart_driver.hpp"

struct ChartDriverChoice {
    const char* name;        // its PLOTFRAME_DRIVER value; nullptr: not named there
    ChartDriverOpener open;
    bool in_turn;            // tried when PLOTFRAME_DRIVER is not set
};

std::span<const ChartDriverChoice> chart_drivers();
