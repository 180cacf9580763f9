// wait.cpp — the wait on POSIX systems: poll() over the sources' descriptors.
#include "platform/wait.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/posix/descriptors.hpp"

WaitSource standard_input_source() { return WaitSource(STDIN_FILENO); }

WaitSource descriptor_source(int descriptor) { return descriptor < 0 ? WaitSource::none : WaitSource(descriptor); }

WaitResult wait_for_sources(std::span<const WaitSource> sources, int timeout_ms) {
    std::array<pollfd, 32> watched{};
    const std::size_t count = std::min(sources.size(), watched.size());
    for (std::size_t k = 0; k < count; ++k) watched[k] = {descriptor_of(sources[k]), POLLIN, 0};  // poll() skips a descriptor < 0
    WaitResult result;
    const int ready = ::poll(watched.data(), nfds_t(count), timeout_ms);
    if (ready < 0 && errno == EINTR) result.broken_by_signal = true;
    if (ready > 0)
        for (std::size_t k = 0; k < count; ++k)
            if (watched[k].revents != 0) result.ready_sources |= 1u << k;  // POLLHUP, POLLERR, POLLNVAL: the read tells
    return result;
}
