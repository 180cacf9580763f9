// table_file.cpp — the table's CSV as a file driver's form.
#include "graphics/drivers/file/table_file.hpp"

#include <cstdlib>

#include "graphics/drivers/file/file_driver.hpp"

// Makes the CSV text only when a file is written: at once for a direct write, at close or program
// end for the driver.
bool write_table(const ChartTable& table, const std::string& path, std::string& why) {
    return write_file_form(path, [&table] { return table_text(table, TableText::csv); }, why);
}

std::unique_ptr<ChartDriver> open_table_file(const ChartRequest& request) {
    const char* path = std::getenv("PLOTFRAME_TABLE");
    if (path == nullptr || *path == '\0') return nullptr;
    // The lambda outlives this call, so it refers to the table itself, which must outlive the
    // driver.
    const ChartTable& table = request.table;
    return open_file_driver(path, [&table] { return table_text(table, TableText::csv); });
}
