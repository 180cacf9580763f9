// lost_output.cpp — the first failure to write standard output, reported through the exit path.
#include "platform/lost_output.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "process/exit_path.hpp"

namespace {
int lost_output_error = 0;  // the first failure's errno; 0 while none
bool (*write_report)(std::string_view) = nullptr;

void report_lost_output() {
    write_report(std::string("cannot write standard output: ") + std::strerror(lost_output_error) + "\n");
    set_failure_status(1);  // a run-time error's status or an ending signal stays
}
}  // namespace

void note_lost_output(int error, bool (*write_error)(std::string_view bytes)) {
    if (lost_output_error != 0 || error == EPIPE) return;
    lost_output_error = error;
    write_report = write_error;
    set_exit_step(ExitStep::report_lost_output, report_lost_output);
}
