// process_end.cpp — ending the process on Windows: TerminateProcess, which ends every thread at
// once (the console's control handler and the pipe's reader among them) and runs nothing more.
#include "platform/process_end.hpp"

#include "platform/windows/win32.hpp"

void end_at_once(int status) {
    TerminateProcess(GetCurrentProcess(), UINT(status));
    ExitProcess(UINT(status));  // not reached
}

// Windows has no signals to die of: the status is the one a POSIX shell shows for that death.
void end_as_signal(int signal_number) { end_at_once(128 + signal_number); }
