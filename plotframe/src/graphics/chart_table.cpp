// chart_table.cpp — the table's rows in one flat array, and its text written in one pass.
#include "graphics/chart_table.hpp"

#include <algorithm>
#include <memory>
#include <new>

#include "graphics/shortest_number.hpp"

void ChartTable::name_columns(std::initializer_list<std::string_view> names) {
    columns_.assign(names.begin(), names.end());
    values_.clear();
    incomplete_ = false;
}

// A row is the program's point, taken while it draws: memory that runs out here must not end
// the program, so the table is marked incomplete and whoever writes it says it was lost.
void ChartTable::add_row(std::initializer_list<double> values) {
    if (values.size() != columns_.size() || incomplete_) return;
    try {
        values_.insert(values_.end(), values.begin(), values.end());
    } catch (const std::bad_alloc&) {
        incomplete_ = true;
    }
}

std::span<const double> ChartTable::row(std::size_t n) const {
    return std::span<const double>(values_).subspan(n * columns_.size(), columns_.size());
}

namespace {
// A name as a CSV field: quoted, its quotes doubled, where it holds what would split it.
void append_name(std::string& text, std::string_view name, TableText form) {
    if (form == TableText::csv && name.find_first_of(",\"\r\n") != std::string_view::npos) {
        text += '"';
        for (char c : name) {
            if (c == '"') text += '"';
            text += c;
        }
        text += '"';
    } else {
        text += name;
    }
}
}  // namespace

std::string table_text(const ChartTable& table, TableText form) {
    if (table.incomplete()) throw std::bad_alloc();
    const char separator = form == TableText::csv ? ',' : '\t';
    const std::string_view line_end = form == TableText::csv ? "\r\n" : "\n";
    const std::size_t columns = table.columns().size();
    std::string text;
    for (std::size_t c = 0; c < columns; ++c) {
        if (c > 0) text += separator;
        append_name(text, table.columns()[c], form);
    }
    text += line_end;
    // The rows are written into room for the longest numbers, left as it is until written.
    const std::size_t row_room = columns * (shortest_number_size + 1) + line_end.size();
    const std::unique_ptr<char[]> rows(new char[table.rows() * row_room]);
    char* out = rows.get();
    for (std::size_t r = 0; r < table.rows(); ++r) {
        const std::span<const double> values = table.row(r);
        for (std::size_t c = 0; c < columns; ++c) {
            if (c > 0) *out++ = separator;
            out = write_shortest(out, values[c]);
        }
        out = std::copy(line_end.begin(), line_end.end(), out);
    }
    text.append(rows.get(), out);
    return text;
}
