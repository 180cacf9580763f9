// error_report.hpp — where a run-time error's message goes: the console registers its output
// (so the message lands in the text window when one is shown); until then, standard output.
//
// Usage:  set_error_report(&write_on_console);   // the console, as it starts
#pragma once

#include <string_view>

void set_error_report(void (*report)(std::string_view message));  // message: "Runtime error ..." and CR LF
