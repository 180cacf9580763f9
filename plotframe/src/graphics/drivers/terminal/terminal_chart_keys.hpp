// terminal_chart_keys.hpp — the keys typed at a chart shown in the terminal: Enter ends the wait
// for it; other keys are dropped (not echoed into the picture), except Ctrl-C, Ctrl-D and Ctrl-Z,
// which the console's reader gets as usual.
//
// Usage:  switch (wait_for_enter_key(timeout_ms)) { case ChartEvent::enter: ... }
// The keyboard is standard input, read through the platform (console_io.hpp), input given back
// first (pending_input.hpp); what follows Enter, or the Ctrl key and what follows it, is given
// back for the reader. A terminal's late answers (terminal_probe.hpp) are no keys.
// Errors: a signal ends the wait as ChartEvent::signal; the end of input, or a failure to read,
// as ChartEvent::input_ready, for the reader to see. Limits: timeout_ms < 0 waits without limit.
#pragma once

#include "graphics/drivers/chart_driver.hpp"

ChartEvent wait_for_enter_key(int timeout_ms);
