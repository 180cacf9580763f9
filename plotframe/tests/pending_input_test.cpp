// pending_input_test.cpp — bytes given back come out again before anything else, in order.
#include "platform/pending_input.hpp"

#include <gtest/gtest.h>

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

}  // namespace
