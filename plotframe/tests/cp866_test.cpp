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
}  // namespace
