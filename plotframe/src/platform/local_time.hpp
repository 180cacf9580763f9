// local_time.hpp — the time of day where the user is, for names that carry it (a snapshot's).
//
// Usage:  const std::tm now = local_time_now();   std::strftime(stamp, size, "%Y%m%d", &now);
// Errors: none; a system without a time zone gives the universal time.
#pragma once

#include <ctime>

std::tm local_time_now();
