// page_signal_handlers.hpp — the page's one signal: the interrupt key typed in its terminal
// outside key mode, which the page's console (page_console_io.cpp) sees among the typed bytes.
#pragma once

void react_to_interrupt_key();  // runs the program's interrupt reaction (signal_handlers.hpp)
