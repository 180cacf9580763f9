#include "plotframe/runtime_error.hpp"

#include <cstdio>
#include <string>

#include "process/exit_path.hpp"
#include "console/writer.hpp"

void runtime_error(int number, std::source_location where) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", number);
    write_output(std::string("Runtime error ") + digits + " at " + where.file_name() + ":" +
                 std::to_string(where.line()) + ".\r\n");
    exit_program(number);
}
