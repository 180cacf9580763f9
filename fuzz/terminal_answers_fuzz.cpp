// terminal_answers_fuzz — sorting what a terminal sends back (answers to the queries, keys
// typed ahead) over any bytes, however they are cut into reads.
//
// The input: byte 0 seeds the lengths (1 to 16 bytes) of the pieces the rest is cut into; the
// rest is what the terminal sends. It is fed to an AnswerReader three ways, whole, in those
// pieces and byte by byte, each then finished, and:
// - the three give the same answers and the same other input: a terminal's bytes mean the same
//   whatever reads they arrive in;
// - the other input (the keys given back to the console) is never more than came in, and its
//   bytes are bytes of the input in their order: nothing is made up, doubled or reordered.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "graphics/drivers/terminal/terminal_probe.hpp"

namespace {

std::string described(const TerminalAnswers& a) {
    char fields[192];
    std::snprintf(fields, sizeof fields,
                  "answered=%d kitty=%d sixel=%d cell=%dx%d window=%dx%d interrupted=%d other_input(%zu)=", a.answered,
                  a.kitty, a.sixel, a.cell_pixel_width, a.cell_pixel_height, a.window_pixel_width, a.window_pixel_height,
                  a.interrupted, a.other_input.size());
    std::string text = fields;
    for (unsigned char c : a.other_input) {
        char hex[8];
        std::snprintf(hex, sizeof hex, c >= 32 && c < 127 ? "%c" : "\\x%02x", c);
        text += hex;
    }
    return text;
}

bool same(const TerminalAnswers& a, const TerminalAnswers& b) {
    return a.answered == b.answered && a.kitty == b.kitty && a.sixel == b.sixel &&
           a.cell_pixel_width == b.cell_pixel_width && a.cell_pixel_height == b.cell_pixel_height &&
           a.window_pixel_width == b.window_pixel_width && a.window_pixel_height == b.window_pixel_height &&
           a.interrupted == b.interrupted && a.other_input == b.other_input;
}

bool is_subsequence(std::string_view part, std::string_view whole) {
    std::size_t at = 0;
    for (char c : whole)
        if (at < part.size() && part[at] == c) ++at;
    return at == part.size();
}

[[noreturn]] void fail(const char* what, const TerminalAnswers& got, const TerminalAnswers& whole) {
    std::fprintf(stderr, "terminal_answers_fuzz: %s\n  got:   %s\n  whole: %s\n", what, described(got).c_str(),
                 described(whole).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view sent(reinterpret_cast<const char*>(data + 1), size - 1);

    AnswerReader whole;
    whole.feed(sent);
    whole.finish();

    AnswerReader pieces;
    std::minstd_rand lengths(data[0] + 1u);
    for (std::size_t at = 0; at < sent.size();) {
        const std::size_t length = std::min<std::size_t>(1 + lengths() % 16, sent.size() - at);
        pieces.feed(sent.substr(at, length));
        at += length;
    }
    pieces.finish();

    AnswerReader bytes;
    for (std::size_t at = 0; at < sent.size(); ++at) bytes.feed(sent.substr(at, 1));
    bytes.finish();

    const TerminalAnswers& expected = whole.answers();
    if (expected.other_input.size() > sent.size()) fail("more keys given back than came in", expected, expected);
    if (!is_subsequence(expected.other_input, sent)) fail("keys given back that did not come in so", expected, expected);
    if (!same(pieces.answers(), expected)) fail("read in pieces, unlike read whole", pieces.answers(), expected);
    if (!same(bytes.answers(), expected)) fail("read byte by byte, unlike read whole", bytes.answers(), expected);
    return 0;
}
