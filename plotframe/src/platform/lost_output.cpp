// lost_output.cpp — the first failure to write standard output, kept to be reported at the end.
#include "platform/lost_output.hpp"

#include <cerrno>
#include <cstring>
#include <string>

namespace {
int lost_output_error = 0;  // the first failure's errno; 0 while none
bool (*write_report)(std::string_view) = nullptr;
void (*first_failure_notice)() = nullptr;
}  // namespace

void note_lost_output(int error, bool (*write_error)(std::string_view bytes)) {
    if (lost_output_error != 0 || error == EPIPE) return;
    lost_output_error = error;
    write_report = write_error;
    if (first_failure_notice != nullptr) first_failure_notice();
}

void set_lost_output_notice(void (*first_failure)()) { first_failure_notice = first_failure; }

void report_lost_output() {
    if (lost_output_error == 0) return;
    write_report(std::string("cannot write standard output: ") + std::strerror(lost_output_error) + "\n");
}
