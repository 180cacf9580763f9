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
        // Characters that are invisible and reorder or break what follows them on a terminal:
        // a right-to-left override would make "chart\u202Egnp.exe" read as "chartexe.png".
        {"a right-to-left override (U+202E)", "chart\u202Egnp.exe", "$'chart\\342\\200\\256gnp.exe'"},
        {"the other embeddings and overrides (U+202A..U+202D)", "\u202A\u202B\u202C\u202D",
         "$'\\342\\200\\252\\342\\200\\253\\342\\200\\254\\342\\200\\255'"},
        {"the isolates (U+2066..U+2069)", "\u2066\u2067\u2068\u2069",
         "$'\\342\\201\\246\\342\\201\\247\\342\\201\\250\\342\\201\\251'"},
        {"the marks (U+200E, U+200F, U+061C)", "a\u200Eb\u200Fc\u061C", "$'a\\342\\200\\216b\\342\\200\\217c\\330\\234'"},
        {"the line and paragraph separators (U+2028, U+2029)", "a\u2028b\u2029", "$'a\\342\\200\\250b\\342\\200\\251'"},
        {"their neighbours stay (U+2027, U+202F, U+206A)", "\u2027\u202F\u206A", "\u2027\u202F\u206A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(escaped_text(c.text), c.shown);
    }
}

}  // namespace
