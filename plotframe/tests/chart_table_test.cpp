// chart_table_test.cpp — the table's text forms: the CSV a file gets and the tab-separated text
// the clipboard gets, names quoted where RFC 4180 needs it, and rows that do not fit the columns
// kept out. The numbers' values are the program tests' (tests/chart_table_test.cpp).
#include "graphics/chart_table.hpp"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

TEST(ChartTable, text_forms_hold_the_header_and_each_row_in_order) {
    ChartTable table;
    table.name_columns({"w", "P", "Q"});
    table.add_row({0, 1, 0});
    table.add_row({0.1, 0.98, 0.29900000000000004});
    table.add_row({1e-05, -0.0, -123456789});
    table.add_row({1, 2});  // not a row of this table: kept out
    EXPECT_EQ(table.rows(), 3u);
    EXPECT_EQ(table_text(table, TableText::csv),
              "w,P,Q\r\n0,1,0\r\n0.1,0.98,0.29900000000000004\r\n1e-05,-0,-123456789\r\n");
    EXPECT_EQ(table_text(table, TableText::tab_separated),
              "w\tP\tQ\n0\t1\t0\n0.1\t0.98\t0.29900000000000004\n1e-05\t-0\t-123456789\n");
}

TEST(ChartTable, names_are_quoted_in_csv_where_they_would_split_a_field) {
    struct Name {
        const char* name;
        const char* field;
    };
    const Name names[] = {
        {"w (computed at; plotted at w + 0.01)", "w (computed at; plotted at w + 0.01)"},  // no need
        {"F, rad", "\"F, rad\""},
        {"the \"phase\"", "\"the \"\"phase\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
    };
    for (const Name& n : names) {
        SCOPED_TRACE(n.name);
        ChartTable table;
        table.name_columns({n.name, "x"});
        table.add_row({1, 2});
        EXPECT_EQ(table_text(table, TableText::csv), std::string(n.field) + ",x\r\n1,2\r\n");
    }
}

TEST(ChartTable, naming_the_columns_starts_an_empty_table) {
    ChartTable table;
    table.add_row({1, 2, 3});  // no columns yet: no row
    EXPECT_EQ(table_text(table, TableText::csv), "\r\n");
    table.name_columns({"t", "X1", "X0"});
    table.add_row({0, 0, 1});
    table.name_columns({"t", "X1", "X0"});
    EXPECT_EQ(table.rows(), 0u);
    EXPECT_EQ(table_text(table, TableText::csv), "t,X1,X0\r\n");
}

}  // namespace
