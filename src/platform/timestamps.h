#pragma once

#include <chrono>
#include <string>

namespace qv {

// RFC 3339 in UTC with "+00:00" and the fewest fraction digits (none, 3, 6 or 9) that hold the time exactly.
std::string rfc3339_utc(std::chrono::system_clock::time_point time);
std::string rfc3339_utc_now();

// Local time for log lines: 2024-05-01T12:30:45.123 +0800.
std::string local_log_time(std::chrono::system_clock::time_point time);

} // namespace qv
