// Code page 866 at compile time and back to UTF-8 for the terminal.
#include "plotframe/cp866.hpp"

#include <gtest/gtest.h>

namespace {
TEST(Cp866, literals_convert_at_compile_time) {
    constexpr auto title = cp866("Годограф Михайлова");
    static_assert(std::string_view(title).size() == 18);
    EXPECT_EQ(std::string_view(cp866("АЯапрояЁё")), std::string_view("\x80\x9f\xa0\xaf\xe0\xae\xef\xf0\xf1"));
    EXPECT_EQ(std::string_view(cp866("A0,A1 - 1.0")), "A0,A1 - 1.0");
}

TEST(Cp866, every_byte_goes_to_utf8_and_back) {
    for (int b = 0; b < 256; ++b) {
        char32_t code_point = unicode_from_cp866(static_cast<unsigned char>(b));
        EXPECT_EQ(cp866_from_unicode(code_point), b) << b;
    }
    EXPECT_EQ(utf8_from_cp866(cp866("Данные!")), "Данные!");
    EXPECT_EQ(cp866_from_unicode(U'€'), -1);
}
// Text that comes at run time (a window's title with a file path in it) for the canvas font:
// the expected bytes are the compile-time converter's.
TEST(Cp866, utf8_at_run_time_with_a_question_mark_for_what_the_code_page_lacks) {
    static constexpr auto path = cp866("только чтение/ampphase-1.png");
    static constexpr auto signs = cp866("Ёё №5 √2");
    static constexpr auto cut = cp866("конец?");
    struct Case {
        std::string_view utf8, cp866;
    } cases[] = {
        {"только чтение/ampphase-1.png", path},
        {"Ёё №5 √2", signs},
        {"ampphase — 1280 × 960 €", "ampphase - 1280 ? 960 ?"},  // a dash as a hyphen
        {"a\xD0" "b", "a?b"},      // a sequence cut short keeps the byte after it
        {"a\xFF\x80" "b", "a??b"},  // bytes that are not UTF-8
        {"конец\xD1", cut},
        {"😀", "?"},
    };
    for (const Case& c : cases) EXPECT_EQ(cp866_from_utf8(c.utf8), c.cp866) << c.utf8;
}
}  // namespace
