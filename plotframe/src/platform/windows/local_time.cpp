// local_time.cpp — the local time on Windows: the C library's localtime_s, safe beside other
// callers.
#include "platform/local_time.hpp"

std::tm local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    return local;
}
