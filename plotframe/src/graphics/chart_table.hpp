// chart_table.hpp — the numbers behind a chart: the values each of its points is drawn from, as
// the program computed them, under the program's own names, and the table's text forms.
//
// Usage:  ChartTable table;
//         table.name_columns({"w", "P", "Q"});
//         table.add_row({0, 1, 0});                                  // one row per point, in order
//         std::string csv = table_text(table, TableText::csv);      // a file's bytes
// Numbers are written in the shortest form that reads back as the same double (std::to_chars,
// shortest_number.hpp):
// a '.' decimal point whatever the locale, an exponent where that is shorter ("1e-05"). The CSV
// form is RFC 4180: a header row of the names, then the rows, each line ended by CR LF, a name
// quoted where it holds a comma, a quote or a line end; one table, no comments, so that a
// spreadsheet or pandas.read_csv opens it without options. The tab-separated form is what a
// spreadsheet takes from the clipboard: the same rows, cells split by tabs, lines ended by LF.
// Errors: memory that runs out while a row is added leaves the table incomplete(): its text
// forms then throw std::bad_alloc, as they do when memory runs out while they are made, so a
// table that lacks a point is reported lost, never written. Pure memory: no I/O.
// Limits: every row has as many values as there are columns (add_row takes the columns' count).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ChartTable {
public:
    void name_columns(std::initializer_list<std::string_view> names);  // also empties the rows
    void add_row(std::initializer_list<double> values);                 // as many as the columns

    const std::vector<std::string>& columns() const { return columns_; }
    std::size_t rows() const { return columns_.empty() ? 0 : values_.size() / columns_.size(); }
    std::span<const double> row(std::size_t n) const;  // n < rows()
    bool incomplete() const { return incomplete_; }    // a row was lost for want of memory

private:
    std::vector<std::string> columns_;
    std::vector<double> values_;  // row after row
    bool incomplete_ = false;
};

enum class TableText {
    csv,            // RFC 4180, CR LF: a file
    tab_separated,  // cells split by tabs, LF: the clipboard
};

std::string table_text(const ChartTable& table, TableText form);
