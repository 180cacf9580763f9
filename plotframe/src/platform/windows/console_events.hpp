// console_events.hpp — what the console's input records tell beside keys, for the reactions the
// signal handlers were given (signal_handlers.cpp): its window changed its size.
//
// Usage:  if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) console_resized();
// For the units of platform/windows/ only.
#pragma once

void console_resized();  // as SIGWINCH on Linux: the text screen is drawn again at the next check
