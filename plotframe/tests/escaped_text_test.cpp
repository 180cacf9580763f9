// escaped_text_test.cpp — texts from outside as messages show them: printable ones as they
// stand, others in the shell's $'...' form, byte by byte where a byte is no printable character.
#include "base/escaped_text.hpp"

#include <gtest/gtest.h>

namespace {

TEST(EscapedText, shows_each_byte_that_is_no_printable_character_as_the_shell_reads_it_back) {
    struct Case {
        const char* what;
        std::string text, shown;
    };
    const Case cases[] = {
        {"printable ASCII, blanks and quotes included", "my 'chart' \\ 1.png", "my 'chart' \\ 1.png"},
        {"printable Cyrillic and a box-drawing sign", "график─.png", "график─.png"},
        {"empty", "", ""},
        {"the named controls", "\a\b\t\n\v\f\r", "$'\\a\\b\\t\\n\\v\\f\\r'"},
        {"escape and delete in octal, the quote and backslash beside them", "\x1b[1m'\\\x7f", "$'\\033[1m\\'\\\\\\177'"},
        {"a C1 control (U+0085, two bytes)", "a\xc2\x85z", "$'a\\302\\205z'"},
        {"a sequence cut short, the byte that cut it kept", "\xd0z\xd0\x94", "$'\\320z\xd0\x94'"},
        {"an overlong form and a stray continuation byte", "\xc0\xaf\x80", "$'\\300\\257\\200'"},
        {"a sequence cut short by the end", "chart\xe2\x94", "$'chart\\342\\224'"},
        {"a surrogate", "\xed\xa0\x80", "$'\\355\\240\\200'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(escaped_text(c.text), c.shown);
    }
}

}  // namespace
