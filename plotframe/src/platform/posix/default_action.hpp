// default_action.hpp — a signal's default action, now, from inside its own handler too: the
// handler set back to the default and the signal unblocked (a handler runs with it blocked)
// before it is raised. Async-signal-safe. For the POSIX units (a stop, the end by a signal).
#pragma once

void raise_with_default_action(int signal_number);
