#include "console/writer.hpp"

#include <charconv>

#include "plotframe/cp866.hpp"
#include "process/platform.hpp"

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
    auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::fixed, decimals);
    digits.resize(std::size_t(end - digits.data()));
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
