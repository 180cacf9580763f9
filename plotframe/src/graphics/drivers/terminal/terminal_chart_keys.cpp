// terminal_chart_keys.cpp — the keyboard while a terminal chart waits for Enter, read through the
// platform so that no key reaches the line editor's echo.
#include "graphics/drivers/terminal/terminal_chart_keys.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

#include "platform/console_io.hpp"
#include "platform/pending_input.hpp"

ChartEvent wait_for_enter_key(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        switch (wait_for_input(timeout_ms < 0 ? -1 : std::max(0, int(left.count())))) {
        case InputReadiness::interrupted: return ChartEvent::signal;
        case InputReadiness::timeout: return ChartEvent::timeout;
        case InputReadiness::ready: break;
        }
        char bytes[256];
        const long n = read_input(bytes, sizeof bytes);  // what was given back comes first
        if (n < 0 && errno == EINTR) return ChartEvent::signal;
        if (n <= 0) return ChartEvent::input_ready;  // the end of input: the reader's to see
        // A terminal's late answers are no keys (and DA1 among them ends the awaiting).
        const std::string keys = without_late_answers(std::string_view(bytes, std::size_t(n)));
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const char key = keys[k];
            if (key == '\r' || key == '\n') {
                const std::size_t rest = key == '\r' && k + 1 < keys.size() && keys[k + 1] == '\n' ? k + 2 : k + 1;
                give_back_input(std::string_view(keys).substr(rest));
                return ChartEvent::enter;
            }
            if (key == 3 || key == 4 || key == 26) {  // Ctrl-C, Ctrl-D, Ctrl-Z: the reader acts on them
                give_back_input(std::string_view(keys).substr(k));
                return ChartEvent::input_ready;
            }
        }
        // Other keys are dropped, and the wait goes on for the rest of its time.
    }
}
