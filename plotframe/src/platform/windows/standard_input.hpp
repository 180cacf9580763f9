// standard_input.hpp — standard input on Windows as the wait sees it (wait.cpp) and the console
// reads it (console_io.cpp): a console's key records, a pipe read by a thread of its own, or a
// file or device that never blocks.
//
// Usage:  const InputWatch watch = watch_standard_input();
//         if (watch.ready_now) ...;  else wait on watch.handle, then:
//         if (standard_input_ready()) ...;   // false: nothing for a read yet, wait again
//         prepare_read(size);  ...wait...;  long n = take_standard_input(buffer, size);
// A pipe cannot be waited on (and under wine PeekNamedPipe fails on a Unix pipe), so a wait asks
// the pipe's thread for one byte and watches the event that tells it has come; a read asks for
// as many bytes as it wants. Nothing is read that the program did not ask for, but while
// read-ahead is on (a chart waits for Enter, read_ahead_while_waiting), when a wait asks for
// what the pipe holds, up to the thread's buffer, in one read: the bytes are kept and handed out
// as the program reads them.
// For the units of platform/windows/ only.
#pragma once

#include <cstddef>

#include "platform/windows/win32.hpp"

struct InputWatch {
    bool ready_now;  // a read would not block: bytes held, the end of input, a file
    HANDLE handle;   // otherwise the handle to wait on
};

InputWatch watch_standard_input();
// After the handle was signalled: whether a read would now not block (a console's records
// other than typed characters, such as a key let go, are dropped and do not count).
bool standard_input_ready();

bool standard_input_is_console();
void read_ahead_in_waits(bool on);
// While the console's input is a terminal's bytes (virtual terminal input, on while the terminal
// is asked a question): a key with Alt and a character reads as ESC and the character, as a
// terminal sends it, which is how wine's console gives an answer it does not know (ESC [ as
// Alt+[, the rest as typed characters).
void take_keys_as_terminal_bytes(bool on);
HANDLE standard_input_handle();
// Before the wait of a read: a pipe's thread is asked for up to size bytes (unless it holds some).
void prepare_read(std::size_t size);
// Once the wait says ready: up to size bytes, 0 at the end of input, -1 with errno on a failure.
long take_standard_input(char* buffer, std::size_t size);
