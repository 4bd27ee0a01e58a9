/*
 * Checks the text form of UTC timestamps, local log times and random UUIDs. Fixed instants are
 * compared exactly, while values that depend on the clock, the time zone or chance are matched by
 * shape.
 */
#include <gtest/gtest.h>

#include "platform/timestamps.h"
#include "platform/uuid.h"

#include <regex>

namespace qv {
namespace {

TEST(Timestamps, UseFewestExactFractionDigitsAndNumericOffset)
{
    using namespace std::chrono;
    auto const base = sys_days {year {2024} / 5 / 1} + hours {12} + minutes {30} + seconds {45};
    // Fraction digits come in groups of three: 120 ms gives .120 and not .12, 123456 µs gives six
    // digits, 1 ns gives nine, and a whole second gives no fraction.
    struct Case {
        nanoseconds fraction;
        char const* expected;
    } const cases[] = {
        {nanoseconds {0}, "2024-05-01T12:30:45+00:00"},
        {milliseconds {120}, "2024-05-01T12:30:45.120+00:00"},
        {microseconds {123456}, "2024-05-01T12:30:45.123456+00:00"},
        {nanoseconds {1}, "2024-05-01T12:30:45.000000001+00:00"},
    };
    for (auto const& [fraction, expected] : cases)
        EXPECT_EQ(rfc3339_utc(time_point_cast<system_clock::duration>(base + fraction)), expected);
}

TEST(Timestamps, LogTimeHasMillisecondsAndOffset)
{
    EXPECT_TRUE(std::regex_match(local_log_time(std::chrono::system_clock::now()),
        std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} [+-]\d{4})")));
}

TEST(Uuid, IsRandomVersionFour)
{
    std::string const id = uuid_v4();
    // The third group starts with the version digit 4, and the fourth with 8, 9, a or b for the
    // variant.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_NE(id, uuid_v4());
}

} // namespace
} // namespace qv
