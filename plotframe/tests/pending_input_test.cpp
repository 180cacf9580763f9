// pending_input_test.cpp — bytes given back come out again before anything else, in order, in
// time that grows with their number alone, up to the stated limit.
#include "platform/pending_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

TEST(PendingInput, bytes_given_back_are_read_first_in_their_order) {
    EXPECT_FALSE(has_pending_input());
    give_back_input("cd");
    give_back_input("ab");  // given back later, but read from the descriptor earlier
    EXPECT_TRUE(has_pending_input());
    char bytes[3];
    ASSERT_EQ(read_pending_input(bytes, sizeof bytes), 3u);
    EXPECT_EQ(std::string(bytes, 3), "abc");
    EXPECT_EQ(take_pending_input(), "d");
    EXPECT_FALSE(has_pending_input());
    EXPECT_EQ(read_pending_input(bytes, sizeof bytes), 0u);
}

// A whole limit's worth typed ahead, read back a byte at a time as the line editor reads keys:
// each read costs what it moves, so all of it takes milliseconds (moving the rest up on every
// read would take hours).
TEST(PendingInput, a_limit_of_input_read_a_byte_at_a_time_takes_linear_time) {
    std::string typed(pending_input_limit, '\0');
    for (std::size_t k = 0; k < typed.size(); ++k) typed[k] = char('a' + k % 26);
    give_back_input(typed.substr(typed.size() / 2));
    give_back_input(typed.substr(0, typed.size() / 2));
    const auto start = std::chrono::steady_clock::now();
    std::string read;
    read.reserve(typed.size());
    for (char byte; read_pending_input(&byte, 1) == 1;) {
        read += byte;
        if (read.size() % 4096 == 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) break;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << read.size() << " bytes read in 2 s";
    EXPECT_TRUE(read == typed) << read.size() << " bytes of " << typed.size();
    take_pending_input();
}

// Past the limit the bytes read last are dropped, whichever call brought them.
TEST(PendingInput, past_the_limit_the_bytes_that_come_last_are_dropped) {
    struct Case {
        const char* what;
        std::size_t given_first, given_second;  // sizes; the second comes out first
    };
    const Case cases[] = {
        {"one call past the limit", 0, pending_input_limit + 10},
        {"a second call pushes the first one's end out", 1000, pending_input_limit - 10},
        {"a second call of the limit itself pushes the first one out", 1000, pending_input_limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string first(c.given_first, 'f'), second(c.given_second, 's');
        give_back_input(first);
        give_back_input(second);
        const std::string held = take_pending_input();
        EXPECT_TRUE(held == (second + first).substr(0, pending_input_limit))
            << held.size() << " bytes, " << std::count(held.begin(), held.end(), 'f') << " of the first call";
    }
}

}  // namespace
