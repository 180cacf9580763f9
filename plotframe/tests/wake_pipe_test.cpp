// wake_pipe_test.cpp — the signals' wake pipe: a signal that came before a wait began ends the
// wait (and the read) at once, the byte stays until the signals are acted on, and a handler
// never blocks on the pipe, however many signals come.
#include "platform/wake_up.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/console_io.hpp"
#include "platform/posix/descriptors.hpp"
#include "process/signals.hpp"

namespace {
using Clock = std::chrono::steady_clock;

// Standard input is an empty pipe the test can type into; the signals' handlers are installed,
// so the pipe exists.
class WakePipe : public ::testing::Test {
protected:
    void SetUp() override {
        install_signal_handlers();
        saved_in_ = ::dup(STDIN_FILENO);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_GE(::dup2(ends[0], STDIN_FILENO), 0);
        ::close(ends[0]);
        keyboard_ = ends[1];
        clear_wake_up();
    }
    void TearDown() override {
        ::dup2(saved_in_, STDIN_FILENO);
        ::close(saved_in_);
        ::close(keyboard_);
    }
    int saved_in_ = -1, keyboard_ = -1;
};

bool readable(int fd) {
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 1;
}

TEST_F(WakePipe, a_signal_before_the_wait_ends_the_wait_and_the_read_at_once_until_acted_on) {
    ASSERT_GE(descriptor_of(wake_up_source()), 0);
    EXPECT_EQ(wait_for_input(30), InputReadiness::timeout) << "no signal yet";

    // SIGWINCH: no flag that ends the program, so the test can act on it with check_interrupt().
    ASSERT_EQ(::raise(SIGWINCH), 0);
    ASSERT_EQ(::write(keyboard_, "k", 1), 1);  // a key typed as well: the signal still counts first
    const auto start = Clock::now();
    EXPECT_EQ(wait_for_input(-1), InputReadiness::interrupted);
    EXPECT_EQ(wait_for_input(-1), InputReadiness::interrupted) << "the byte stays for every wait";
    char byte = 0;
    errno = 0;
    EXPECT_EQ(read_input(&byte, 1), -1);
    EXPECT_EQ(errno, EINTR);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));

    check_interrupt();  // acts on it, and empties the pipe
    EXPECT_FALSE(readable(descriptor_of(wake_up_source())));
    EXPECT_EQ(wait_for_input(-1), InputReadiness::ready) << "the key, not taken by the interrupted read";
    EXPECT_EQ(read_input(&byte, 1), 1);
    EXPECT_EQ(byte, 'k');
    EXPECT_EQ(wait_for_input(30), InputReadiness::timeout);
}

TEST_F(WakePipe, a_handler_never_blocks_on_a_full_pipe_and_one_emptying_takes_it_all) {
    const int read_end = descriptor_of(wake_up_source());
    ASSERT_GE(read_end, 0);
    EXPECT_TRUE(::fcntl(read_end, F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(::fcntl(read_end, F_GETFD) & FD_CLOEXEC) << "a program started from here would inherit it";

    const long capacity = ::fcntl(read_end, F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    errno = EDOM;  // any value a handler's caller may be looking at
    for (long k = 0; k < capacity + 100; ++k) wake_waits();  // would hang here were the write end blocking
    EXPECT_EQ(errno, EDOM) << "a handler keeps errno";
    EXPECT_TRUE(readable(read_end));
    clear_wake_up();
    EXPECT_FALSE(readable(read_end));
    clear_wake_up();  // nothing written since: nothing to do
    EXPECT_FALSE(readable(read_end));
}
}  // namespace
