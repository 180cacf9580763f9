// Console input read by the dialogue rules, from real files standing in for standard input.
#include "console/reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {
// A Reader over standard input redirected from a file holding exactly the given bytes, as a
// pipe or a redirected file would be; the test's own standard input comes back afterwards.
class FileInput {
public:
    explicit FileInput(const std::string& bytes) : saved_input_(::dup(STDIN_FILENO)), reader_(false) {
        int fd = file_holding(bytes);
        EXPECT_EQ(::dup2(fd, STDIN_FILENO), STDIN_FILENO);
        ::close(fd);
    }
    ~FileInput() {
        ::dup2(saved_input_, STDIN_FILENO);
        ::close(saved_input_);
    }
    Reader& reader() { return reader_; }

private:
    static int file_holding(const std::string& bytes) {
        char name[] = "/tmp/reader-test-XXXXXX";
        int fd = mkstemp(name);
        unlink(name);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        lseek(fd, 0, SEEK_SET);
        return fd;
    }

    int saved_input_;
    Reader reader_;
};

struct RealCase {
    std::string input;
    double expected;
};

class ReadsReal : public testing::TestWithParam<RealCase> {};

TEST_P(ReadsReal, as_its_decimal_value) {
    FileInput in(GetParam().input);
    auto value = in.reader().read_real();
    ASSERT_TRUE(value.has_value()) << GetParam().input;
    EXPECT_EQ(*value, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Reader, ReadsReal, testing::Values(
    RealCase{"2\n", 2}, RealCase{"-0.5\n", -0.5}, RealCase{"1.5E-2\n", 0.015}, RealCase{"+5 ", 5},
    RealCase{".5", 0.5}, RealCase{"5.", 5}, RealCase{"1e308", 1e308}, RealCase{"-1e308", -1e308},
    RealCase{"4.9e-324", 4.9e-324},            // the smallest denormal is still a number
    RealCase{"\n\n   \t\n7\n", 7},              // empty lines and blanks are skipped
    RealCase{"", 0}, RealCase{"\n\n", 0},       // end of input before a digit reads as 0
    RealCase{"\x1a" "5", 0},                    // Ctrl-Z ends the input
    RealCase{std::string("0.") + std::string(60, '0') + "25", 2.5e-61}));  // 64 characters

class RejectsReal : public testing::TestWithParam<std::string> {};

TEST_P(RejectsReal, that_is_not_a_whole_token_of_a_number) {
    FileInput in(GetParam());
    EXPECT_FALSE(in.reader().read_real().has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Reader, RejectsReal, testing::Values(
    "abc", "1,5", "1.5x", "1e", "1e+", "--1", "+-1", "0x10", "nan", "inf", "-inf", "1e309", "-1e309",
    "+", ".", "-.", "e5", "1..2", "1.2.3", "\xd0\x94",  // a Cyrillic letter
    std::string("0.") + std::string(60, '0') + "251"));  // 65 characters

TEST(Reader, ctrl_z_is_a_control_character_where_it_does_not_end_the_input) {
    FileInput in("\x1a" "5\x1a" "6\n");
    in.reader().set_ctrl_z_ends_input(false);
    EXPECT_EQ(in.reader().read_real(), 5);
    EXPECT_EQ(in.reader().read_real(), 6);
}

TEST(Reader, two_numbers_on_one_line_serve_two_reads) {
    FileInput in("3.5 -2\n");
    EXPECT_EQ(in.reader().read_real(), 3.5);
    EXPECT_EQ(in.reader().read_real(), -2);
}

struct IntegerCase {
    std::string input;
    std::optional<std::int32_t> expected;
};

class ReadsInteger : public testing::TestWithParam<IntegerCase> {};

TEST_P(ReadsInteger, within_32_bits_or_rejects_it) {
    FileInput in(GetParam().input);
    EXPECT_EQ(in.reader().read_integer(), GetParam().expected) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(Reader, ReadsInteger, testing::Values(
    IntegerCase{"1\n", 1}, IntegerCase{"  -7 ", -7}, IntegerCase{"+12", 12}, IntegerCase{"65537", 65537},
    IntegerCase{"2147483647", 2147483647}, IntegerCase{"-2147483648", INT32_MIN},
    IntegerCase{"2147483648", std::nullopt}, IntegerCase{"99999999999999999999", std::nullopt},
    IntegerCase{std::string(30, '0') + "12", 12},             // 32 characters
    IntegerCase{std::string(31, '0') + "12", std::nullopt},   // 33 characters
    IntegerCase{"1.5", std::nullopt}, IntegerCase{"1e3", std::nullopt}, IntegerCase{"-", std::nullopt},
    IntegerCase{"", 0}));

TEST(Reader, a_16_bit_variable_keeps_the_low_16_bits) {
    FileInput in("65537 -65535 32768");
    EXPECT_EQ(std::int16_t(*in.reader().read_integer()), 1);
    EXPECT_EQ(std::int16_t(*in.reader().read_integer()), 1);
    EXPECT_EQ(std::int16_t(*in.reader().read_integer()), -32768);
}

TEST(Reader, character_of_an_empty_line_is_its_line_end_and_the_skip_takes_the_next_line) {
    FileInput in("\nY\nN\n");
    EXPECT_EQ(in.reader().read_char(), '\r');
    in.reader().skip_to_line_end();  // discards "Y"
    EXPECT_EQ(in.reader().read_char(), 'N');
}

TEST(Reader, skip_discards_the_rest_of_the_line_with_its_line_end) {
    FileInput in("Yes please\r\nN\n");
    EXPECT_EQ(in.reader().read_char(), 'Y');
    in.reader().skip_to_line_end();
    EXPECT_EQ(in.reader().read_char(), 'N');
    in.reader().skip_to_line_end();
    EXPECT_EQ(in.reader().read_char(), 26);  // end of input
    in.reader().skip_to_line_end();          // returns at once
}

TEST(Reader, numbers_on_separate_lines_leave_their_line_end_for_the_skip) {
    FileInput in("1\r\n2\r\n3 4 5\nnext\n");
    EXPECT_EQ(in.reader().read_real(), 1);
    EXPECT_EQ(in.reader().read_real(), 2);
    EXPECT_EQ(in.reader().read_real(), 3);
    in.reader().skip_to_line_end();  // "4 5" is discarded
    EXPECT_EQ(in.reader().read_char(), 'n');
}

TEST(Reader, utf8_input_reaches_the_program_in_code_page_866) {
    FileInput in("\xd0\x94\xd1\x8f\xd1\x91 \xff\xe2\x82\xac.\n");  // "Дяё", an invalid byte, "€"
    std::string read;
    for (int k = 0; k < 7; ++k) read += in.reader().read_char();
    EXPECT_EQ(read, std::string("\x84\xef\xf1 ??.", 7));
}

TEST(Reader, overlong_and_stray_utf8_is_not_a_character) {
    // C0 B1 would be an overlong '1' (C0 never leads, B1 stands alone), E0 80 9A an overlong
    // Ctrl-Z (one '?' for the sequence), C0 8A an overlong line end, ED A0 80 a surrogate; a
    // lead byte cut short by a digit keeps the digit.
    FileInput in("\xc0\xb1 \xe0\x80\x9a \xc0\x8a \xed\xa0\x80 \xc3" "7 \x80\n");
    std::string read;
    for (int k = 0; k < 16; ++k) read += in.reader().read_char();
    EXPECT_EQ(read, "?? ? ?? ? ?7 ?\r\x1a");
}

int window_waits = 0;  // how often the fake window below was waited on alone

TEST(Reader, after_the_input_has_ended_only_the_window_ends_the_wait) {
    FileInput in("5\x1a" "7\n");
    in.reader().set_waiter([](bool input_open) {
        if (input_open) return InputWait::readable;  // standard input has data: read it
        ++window_waits;
        return InputWait::line_end;               // Enter in the window
    });
    EXPECT_EQ(in.reader().read_real(), 5);
    in.reader().skip_to_line_end();  // the input ended at Ctrl-Z: the skip waits for the window
    EXPECT_EQ(window_waits, 1);
    in.reader().set_waiter(nullptr);  // the window has closed
    EXPECT_EQ(in.reader().read_char(), 26);
}

TEST(Reader, control_bytes_and_nul_separate_numbers) {
    FileInput in(std::string("1\0" "2\x01" "3", 5));
    EXPECT_EQ(in.reader().read_real(), 1);
    EXPECT_EQ(in.reader().read_real(), 2);
    EXPECT_EQ(in.reader().read_real(), 3);
}

TEST(Reader, a_very_long_line_is_skipped_without_keeping_it) {
    FileInput in(std::string(100000, 'x') + "\n42\n" + std::string(100000, ' ') + "7");
    in.reader().skip_to_line_end();
    EXPECT_EQ(in.reader().read_real(), 42);
    EXPECT_EQ(in.reader().read_real(), 7);
}

TEST(Reader, a_very_long_token_is_rejected_and_consumed) {
    FileInput in(std::string(100000, '1') + " 5");
    EXPECT_FALSE(in.reader().read_real().has_value());
    EXPECT_EQ(in.reader().read_real(), 5);
}
}  // namespace
