// table_file.hpp — the table behind the chart (chart_table.hpp) kept as a CSV file: the file
// PLOTFRAME_TABLE names, beside whatever driver shows or keeps the chart, and the window's
// table snapshots. A file driver (file_driver.hpp) whose form is the table's CSV text.
//
// Usage:  auto keeper = open_table_file(request);   // nullptr: PLOTFRAME_TABLE unset or empty
//         std::string why;  if (keeper && !keeper->close(why)) report(why);
//         if (!write_table(table, "step.csv", why)) report(why);
// The file holds the rows the program added up to the moment it is written: at CloseGraph, or
// when the program ends with the chart open (a run-time error after some points).
// Errors: "cannot write <path>: <reason>" in `why`, as for a PNG file; a table that lost a row
// for want of memory is not written ("Cannot allocate memory").
#pragma once

#include <memory>
#include <string>

#include "graphics/chart_table.hpp"
#include "graphics/drivers/chart_driver.hpp"

bool write_table(const ChartTable& table, const std::string& path, std::string& why);

std::unique_ptr<ChartDriver> open_table_file(const ChartRequest& request);
