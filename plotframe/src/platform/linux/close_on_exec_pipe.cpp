// close_on_exec_pipe.cpp — the close-on-exec pipe on Linux: pipe2, both flags in the one call.
#include "platform/posix/close_on_exec_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

bool open_close_on_exec_pipe(int ends[2], bool nonblocking) {
    return ::pipe2(ends, O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0)) == 0;
}
