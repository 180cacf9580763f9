// page_wake_up.cpp — the wake-up in the browser: none. No signal reaches a program in the page;
// the Ctrl-C typed in the page's terminal is seen by the waits themselves (page_console_io.cpp),
// and a pipe would only bring the JavaScript of a pipe file system into every program.
#include "platform/wake_up.hpp"

void open_wake_up() {}
void wake_waits() {}
WaitSource wake_up_source() { return WaitSource::none; }
void clear_wake_up() {}
