// lost_output.hpp — standard output that could not be written, said once at the end: the part
// of writing standard output that is the same on every platform whose writes can fail.
//
// Usage:  if (!write_all(STDOUT_FILENO, bytes)) note_lost_output(errno, write_standard_error);
//         set_lost_output_notice(schedule_the_report);   // the exit path, from above, at start
//         report_lost_output();                          // at the end: "cannot write standard output: <reason>"
// The first failure is kept; the notice registered from above hears of it at once (the exit path
// then reports it as the program ends and makes the status 1 where it would be 0). A reader
// that closed its pipe (EPIPE) has taken what it wanted: that is no failure. The platform's
// console passes its own writer of standard error: the console calls this unit, so this unit
// calls the console's writer only through what it is given.
#pragma once

#include <string_view>

// error: the errno of the failed write.
void note_lost_output(int error, bool (*write_error)(std::string_view bytes));
void set_lost_output_notice(void (*first_failure)());  // called once, at the first failure noted
void report_lost_output();                            // with the writer given; nothing when no failure
