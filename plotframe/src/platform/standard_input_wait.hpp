// standard_input_wait.hpp — the wait for standard input beside the signals' wake-up, the part of
// wait_for_input (console_io.hpp) that is the same on every platform with a wake-up (Linux,
// Windows); what a console does before it (input given back) and once standard input is ready
// (a program in the background) is its own.
//
// Usage:  if (has_pending_input()) return InputReadiness::ready;
//         const InputReadiness readiness = wait_for_standard_input(timeout_ms);
// The wake-up (a signal has come) or a signal that breaks the wait counts as the interruption.
#pragma once

#include "platform/console_io.hpp"

InputReadiness wait_for_standard_input(int timeout_ms);  // timeout_ms < 0: no limit
