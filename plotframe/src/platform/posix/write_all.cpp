/*
 * Repeats write() on whatever part of the view is left, so a short write only costs another turn.
 */
#include "platform/posix/write_all.hpp"

#include <unistd.h>

#include <cerrno>

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}
