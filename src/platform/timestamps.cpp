/*
 * Formats clock times as text in two forms: an exact UTC timestamp whose fraction is as long as
 * needed, and a local time with milliseconds for logs. Each splits the time into whole seconds for
 * the calendar and a fraction that is printed separately.
 */
#include "platform/timestamps.h"

#include <ctime>
#include <fmt/format.h>

namespace qv {

std::string rfc3339_utc(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    auto const nanoseconds_total = duration_cast<nanoseconds>(time.time_since_epoch()).count();
    auto seconds_total = nanoseconds_total / 1'000'000'000;
    auto nanos = nanoseconds_total % 1'000'000'000;
    // Division rounds toward zero, so a time before 1970 leaves a negative remainder. One
    // nanosecond before the epoch becomes second -1 with 999999999 nanoseconds, printed as
    // 1969-12-31T23:59:59.999999999.
    if (nanos < 0)
        nanos += 1'000'000'000, seconds_total -= 1;

    std::time_t const seconds = static_cast<std::time_t>(seconds_total);
    std::tm parts {};
    gmtime_r(&seconds, &parts);
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", parts.tm_year + 1900, parts.tm_mon + 1,
        parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    // The coarsest unit that divides evenly wins: 500 ms gives ".500" and 1.5 ms gives ".001500".
    // A whole second gets no fraction.
    if (nanos % 1'000'000 == 0 && nanos != 0)
        text += fmt::format(".{:03}", nanos / 1'000'000);
    else if (nanos % 1'000 == 0 && nanos != 0)
        text += fmt::format(".{:06}", nanos / 1'000);
    else if (nanos != 0)
        text += fmt::format(".{:09}", nanos);
    return text + "+00:00";
}

std::string rfc3339_utc_now() { return rfc3339_utc(std::chrono::system_clock::now()); }

std::string local_log_time(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    auto const millis = duration_cast<milliseconds>(time.time_since_epoch()).count() % 1000;
    std::time_t const seconds = system_clock::to_time_t(time);
    std::tm parts {};
    // Uses the zone rules for that moment, so the printed offset follows daylight saving time.
    localtime_r(&seconds, &parts);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &parts);
    char zone[8];
    std::strftime(zone, sizeof zone, "%z", &parts);
    return fmt::format("{}.{:03} {}", date, millis < 0 ? millis + 1000 : millis, zone);
}

} // namespace qv
