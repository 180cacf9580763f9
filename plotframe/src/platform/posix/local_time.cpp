// local_time.cpp — the local time on POSIX systems: localtime_r, safe beside other callers.
#include "platform/local_time.hpp"

std::tm local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}
