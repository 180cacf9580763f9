// page_signal_handlers.cpp — the signal reactions in a browser page: no signal reaches a program
// there, no job control stops it; the interrupt key typed in the page's terminal is the one
// event, run as the reaction to Ctrl-C.
#include "platform/web/page_signal_handlers.hpp"

#include "platform/signal_handlers.hpp"

namespace {
SignalReactions reactions{};
}  // namespace

void install_signal_reactions(const SignalReactions& given) { reactions = given; }

// A program in a page is never blocked where it cannot act on the interrupt: every wait and
// read returns to the page, and the reaction's flag is looked at there.
void start_grace_timer(int) {}

void react_to_interrupt_key() {
    if (reactions.interrupt) reactions.interrupt();
}
