/*
 * Turns a run-time error into a message with its number and source place, then ends the program
 * through the exit path with that number as status.
 */
#include "plotframe/runtime_error.hpp"

#include <cstdio>
#include <string>

#include "process/error_report.hpp"
#include "process/exit_path.hpp"
#include "platform/console_io.hpp"

namespace {
void (*error_report)(std::string_view message) = nullptr;
}  // namespace

void set_error_report(void (*report)(std::string_view message)) { error_report = report; }

void runtime_error(int number, std::source_location where) {
    char digits[8];
    // Padded to at least three digits: 5 is shown as 005.
    std::snprintf(digits, sizeof digits, "%03d", number);
    const std::string message = std::string("Runtime error ") + digits + " at " + where.file_name() + ":" +
                                std::to_string(where.line()) + ".\r\n";
    if (error_report) error_report(message);
    else write_standard_output(message);  // no console yet: nothing buffered, no text window
    exit_program(number);
}
