// pending_input.hpp — bytes taken from standard input by someone other than the console's
// reader (the probe that asks the terminal what it shows, a chart waiting for Enter) and given
// back, so that keys typed ahead reach the reader after all, in the order they were typed.
//
// Usage:  std::string bytes = take_pending_input();      // what was given back earlier, first
//         bytes += what_was_read_from_the_terminal;
//         give_back_input(keys_that_were_not_for_me);    // read next, before the descriptor
// Whoever reads standard input takes from here first (read_pending_input) and counts a
// non-empty buffer as input that is ready.
// Errors: none. Limits: one buffer for standard input; not for use in a signal handler.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The bytes go before any bytes still held here: take first, then give back what is not yours.
void give_back_input(std::string_view bytes);
std::string take_pending_input();                          // all of it; the buffer is then empty
std::size_t read_pending_input(char* buffer, std::size_t size);  // at most size bytes from the front
bool has_pending_input();
