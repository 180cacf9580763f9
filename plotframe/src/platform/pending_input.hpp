// pending_input.hpp — bytes taken from standard input by someone other than the console's
// reader (the probe that asks the terminal what it shows, a chart waiting for Enter) and given
// back, so that keys typed ahead reach the reader after all, in the order they were typed.
//
// Usage:  std::string bytes = take_pending_input();      // what was given back earlier, first
//         bytes += what_was_read_from_the_terminal;
//         give_back_input(keys_that_were_not_for_me);    // read next, before the descriptor
// Whoever reads standard input takes from here first (read_pending_input) and counts a
// non-empty buffer as input that is ready.
// A terminal that has not answered the probe's queries within its time limit may still send the
// answers among the keys: the probe then registers a filter (set_late_answer_filter) that tells
// them apart, until the last answer has come (the filter then takes itself away). While it is
// registered, where keys are counted rather than read (transient's report) the bytes are read
// and go through it, so that an answer is no key; the keys among them are given back.
// Errors: none. Limits: one buffer for standard input; not for use in a signal handler. It holds
// at most pending_input_limit bytes (1 MiB, far more than anyone types ahead of a prompt; a
// paste or a stuck key can go past it): what would go past it is dropped, the bytes that come
// last in the order they are read, so that what is kept is the start of what was typed.
// Giving back and reading cost time in proportion to the bytes they move. An answer
// cut across two reads is not told apart. While answers are awaited a key counted is read, so it
// no longer stays in the terminal for whatever reads it after the program.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t pending_input_limit = std::size_t(1) << 20;

// The bytes go before any bytes still held here: take first, then give back what is not yours.
void give_back_input(std::string_view bytes);
std::string take_pending_input();                          // all of it; the buffer is then empty
std::size_t read_pending_input(char* buffer, std::size_t size);  // at most size bytes from the front
bool has_pending_input();

using LateAnswerFilter = std::string (*)(std::string_view bytes);  // the bytes that are keys, in order
void set_late_answer_filter(LateAnswerFilter filter);   // nullptr: no answers awaited any more
bool late_answers_awaited();                              // a filter is registered
std::string without_late_answers(std::string_view bytes);  // all of them where no filter is registered
