#include "base/escaped_text.hpp"

#include <cstdio>

#include "base/utf8_decoder.hpp"

namespace {

// The controls, and the invisible characters that reorder or break the text after them on a
// terminal: the bidirectional marks, embeddings, overrides and isolates, the line and paragraph
// separators. A right-to-left override would make "chart\u202Egnp.exe" read "chartexe.png".
bool is_printable(char32_t code_point) {
    if (code_point < 0x20 || code_point == 0x7F || (code_point >= 0x80 && code_point < 0xA0)) return false;
    const bool reorders_or_breaks = code_point == 0x061C || code_point == 0x200E || code_point == 0x200F ||
                                    (code_point >= 0x2028 && code_point <= 0x202E) ||
                                    (code_point >= 0x2066 && code_point <= 0x2069);
    return !reorders_or_breaks;
}

// The text's bytes, each marked whether it belongs to a printable character.
template <typename Visit>
void visit_bytes(std::string_view text, Visit visit) {
    std::size_t start = 0;  // of the character being decoded
    Utf8Decoder utf8;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (utf8.in_sequence() && !Utf8Decoder::is_continuation(byte)) {  // cut short: its bytes are not a character
            utf8.reset();
            for (std::size_t k = start; k < at; ++k) visit(text[k], false);
        }
        if (!utf8.in_sequence()) start = at;
        const char32_t code_point = utf8.feed(byte);
        if (code_point == Utf8Decoder::incomplete) continue;
        const bool printable = code_point != Utf8Decoder::invalid && is_printable(code_point);
        for (std::size_t k = start; k <= at; ++k) visit(text[k], printable);
    }
    if (utf8.in_sequence())
        for (std::size_t k = start; k < text.size(); ++k) visit(text[k], false);
}

}  // namespace

std::string escaped_text(std::string_view text) {
    bool all_printable = true;
    visit_bytes(text, [&](char, bool printable) { all_printable = all_printable && printable; });
    if (all_printable) return std::string(text);
    std::string shown = "$'";
    visit_bytes(text, [&](char c, bool printable) {
        switch (c) {
        case '\a': shown += "\\a"; return;
        case '\b': shown += "\\b"; return;
        case '\t': shown += "\\t"; return;
        case '\n': shown += "\\n"; return;
        case '\v': shown += "\\v"; return;
        case '\f': shown += "\\f"; return;
        case '\r': shown += "\\r"; return;
        case '\'': shown += "\\'"; return;
        case '\\': shown += "\\\\"; return;
        default: break;
        }
        if (printable) {
            shown += c;
            return;
        }
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", unsigned(static_cast<unsigned char>(c)));
        shown += octal;
    });
    return shown + "'";
}
