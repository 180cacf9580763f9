// signals.cpp — what a console delivers instead of signals: its control events, which Windows
// hands to a handler in a thread of its own. Ctrl-C and Ctrl-Break are the interrupt; closing
// the console window, logging off and shutting down end the program as SIGTERM does on Linux.
// The grace timer is a timer-queue timer, whose callback also runs in a thread of its own. A
// console window that changes its size says so in an input record (console_events.hpp).
#include "platform/signal_handlers.hpp"

#include "platform/windows/console_events.hpp"
#include "platform/windows/win32.hpp"

namespace {
SignalReactions reactions{};

BOOL WINAPI on_control_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            reactions.interrupt();
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            reactions.ending(SIGTERM);
            // Windows ends the process once this returns: it waits here for the program to
            // finish (its chart written) or for the grace to run out, which ends it either way.
            Sleep(INFINITE);
            return TRUE;
        default: return FALSE;
    }
}

void CALLBACK on_grace_timer(void*, BOOLEAN) { reactions.grace_over(); }
}  // namespace

void install_signal_reactions(const SignalReactions& given) {
    reactions = given;
    SetConsoleCtrlHandler(on_control_event, TRUE);
}

void console_resized() {
    if (reactions.terminal_changed) reactions.terminal_changed();
}

void start_grace_timer(int milliseconds) {
    HANDLE timer = nullptr;
    CreateTimerQueueTimer(&timer, nullptr, on_grace_timer, nullptr, DWORD(milliseconds), 0, WT_EXECUTEONLYONCE);
}
