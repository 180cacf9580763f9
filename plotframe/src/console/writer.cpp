#include "console/writer.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdio>

#include "process/write_all.hpp"
#include "process/exit_path.hpp"
#include "plotframe/console.hpp"
#include "process/terminal.hpp"
#include "console/text_screen.hpp"

namespace {
std::string pending;  // UTF-8 bytes not yet written to standard output
constexpr std::size_t flush_threshold = 4096;
}  // namespace

std::string pad_left(std::string_view text, int width) {
    std::string padded;
    if (width > int(text.size())) padded.assign(std::size_t(width) - text.size(), ' ');
    padded += text;
    return padded;
}

std::string format_integer(std::int32_t value, int width) { return pad_left(std::to_string(value), width); }

std::string format_real(double value, int width, int decimals) {
    // The largest double has 309 integer digits.
    std::string digits(std::size_t(320 + (decimals > 0 ? decimals : 0)), '\0');
#if defined(__cpp_lib_to_chars)
    auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::fixed, decimals);
    digits.resize(std::size_t(end - digits.data()));
#else
    // A C++ library without floating-point to_chars (the browser build's libc++ 13): printf's %.*f
    // is the form to_chars is defined by, the exact decimal value rounded to nearest, and the
    // programs never set a locale that could change its decimal point.
    int length = std::snprintf(digits.data(), digits.size(), "%.*f", decimals, value);
    digits.resize(length > 0 ? std::size_t(length) : 0);
#endif
    return pad_left(digits, width);
}

// Once the text screen is on the terminal, all output goes into its window; before that, and
// whenever standard output is not a terminal, it is plain text.
void write_output(std::string_view cp866_text) {
    ensure_exit_path();
    if (text_screen_shown()) {
        write_to_text_screen(cp866_text);
        return;
    }
    pending += utf8_from_cp866(cp866_text);
    if (pending.size() >= flush_threshold) flush_output();
}

void flush_output() {
    write_all(STDOUT_FILENO, pending);  // a closed pipe or a full disk loses the output, the program goes on
    pending.clear();
}

void write_ctrl_c_notice() {
    write_output("^C\r\n");
    flush_output();
}

// The console operations of the programs.

void write_text(std::string_view cp866_text, int width) {
    check_interrupt();
    write_output(pad_left(cp866_text, width));
}

void write_integer(std::int32_t value, int width) {
    check_interrupt();
    write_output(format_integer(value, width));
}

void write_real(Real value, int width, int decimals) {
    check_interrupt();
    write_output(format_real(value.value, width, decimals));
}

void write_line_end() {
    check_interrupt();
    write_output("\r\n");
}
