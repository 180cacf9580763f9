#include "console/writer.hpp"

#include <charconv>
#include <cstdio>

#include "plotframe/cp866.hpp"
#include "platform/console_io.hpp"

namespace {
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

void Writer::add(std::string_view cp866_text) {
    pending_ += utf8_from_cp866(cp866_text);
    if (pending_.size() >= flush_threshold) flush();
}

void Writer::flush() {
    write_standard_output(pending_);  // a closed pipe or a full disk loses the output, the program goes on
    pending_.clear();
}
