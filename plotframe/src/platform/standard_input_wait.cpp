// standard_input_wait.cpp — standard input and the wake-up waited on together.
#include "platform/standard_input_wait.hpp"

#include "platform/wait.hpp"
#include "platform/wake_up.hpp"

InputReadiness wait_for_standard_input(int timeout_ms) {
    const WaitSource sources[] = {standard_input_source(), wake_up_source()};
    const WaitResult result = wait_for_sources(sources, timeout_ms);
    // Index 1 is the wake-up, by its place in sources; it is tested before input, so when both are
    // ready the signal wins and input waits for the next call.
    if (result.broken_by_signal || result.ready(1)) return InputReadiness::interrupted;
    if (result.ready(0)) return InputReadiness::ready;
    return InputReadiness::timeout;
}
