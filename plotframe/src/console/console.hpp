// console/console.hpp — what the rest of plotframe uses of the console unit (the programs'
// operations are in plotframe/console.hpp). The console starts at its first use: it then owns
// the one reader, writer, text screen and renderer of the process, installs the signal
// handlers and registers with the exit path (output flushed, text screen finished, terminal
// restored), the Ctrl-C notice and the report of a run-time error.
//
// Usage:  start_console();                           // the graphics screen, as it opens
//         set_console_input_waiter(&wait_on_chart);  // while a chart takes Enter; nullptr after
//         flush_console_output();                    // before writing to standard error
//         end_on_bad_setting(message);               // a setting in the environment that is wrong
#pragma once

#include <string_view>

#include "console/reader.hpp"

void start_console();
void set_console_input_waiter(InputWaiter waiter);
void flush_console_output();
// The message on standard error after the console's output, then exit status 2.
[[noreturn]] void end_on_bad_setting(std::string_view message);
