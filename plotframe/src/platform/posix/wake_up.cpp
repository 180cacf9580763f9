// wake_up.cpp — the wake-up on POSIX systems: a self-pipe, a byte written by each handler.
#include "platform/wake_up.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/close_on_exec_pipe.hpp"

namespace {
int read_end = -1;
int write_end = -1;
// Set by a handler once its byte is in the pipe; the program is one thread, so a handler runs
// whole between two steps of the code it interrupts.
volatile sig_atomic_t written = 0;
}  // namespace

void open_wake_up() {
    if (read_end >= 0) return;
    int ends[2];
    if (!open_close_on_exec_pipe(ends, true)) return;  // waits then rely on EINTR alone
    read_end = ends[0];
    write_end = ends[1];
}

void wake_waits() {
    if (write_end < 0) return;
    const int saved_errno = errno;
    const char byte = 0;
    (void)!::write(write_end, &byte, 1);  // a full pipe (EAGAIN) is readable already
    written = 1;
    errno = saved_errno;
}

WaitSource wake_up_source() { return descriptor_source(read_end); }

void clear_wake_up() {
    if (!written) return;
    written = 0;
    char bytes[64];
    while (::read(read_end, bytes, sizeof bytes) > 0) {
    }
}
