// wake_pipe.cpp for the browser: no pipe. No signal reaches a program in the page; the Ctrl-C
// typed in the page's terminal is seen by the waits themselves (web_platform.cpp), and a pipe
// would only bring the JavaScript of a pipe file system into every program.
#include "process/wake_pipe.hpp"

void open_wake_pipe() {}
void wake_waits() {}
int wake_descriptor() { return -1; }
void empty_wake_pipe() {}
