/*
 * Checks how command-line arguments become a RunOptions value and which start routes are accepted.
 * The tests pass argument lists through one small helper, then look at the chosen mode, the port
 * and the optional values, or only at whether parsing failed. The route rule is checked directly
 * and then once more through the parser.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/run_options.h"

namespace qv {
namespace {

// Taking a vector lets a test write a braced list, including an empty one. The lists hold the
// options alone, with no program name in front.
Result<RunOptions> parse(std::vector<char const*> arguments) { return parse_run_options(arguments); }

TEST(RunOptions, ReadsTheWindowAndServeForms)
{
    auto window = parse({"--dialog-script", "/tmp/d.json", "--start-route", "/editor/p-1?returnTo=%2F"});
    ASSERT_TRUE(window.ok()) << window.error();
    EXPECT_EQ(window.value().mode, RunOptions::Mode::Window);
    EXPECT_EQ(window.value().dialog_script, std::filesystem::path("/tmp/d.json"));
    EXPECT_EQ(window.value().start_route, "/editor/p-1?returnTo=%2F");

    auto serve = parse({"--serve", "--port", "8080", "--dialog-script", "d.json"});
    ASSERT_TRUE(serve.ok()) << serve.error();
    EXPECT_EQ(serve.value().mode, RunOptions::Mode::Serve);
    EXPECT_EQ(serve.value().port, 8080);
    EXPECT_FALSE(serve.value().start_route);

    auto plain = parse({});
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE(plain.value().dialog_script || plain.value().start_route);
}

TEST(RunOptions, RefusesBadCommandLines)
{
    std::vector<std::vector<char const*>> const cases = {
        {"--port", "80"},                        // a port without serve mode
        {"--serve", "--port", "70000"},
        {"--serve", "--port", "8x"},
        {"--serve", "--start-route", "/editor/p"}, // serve mode has no window to start
        {"--start-route"},                       // a missing value
        {"--dialog-script"},
        {"--frobnicate"},
    };
    // front() names the failing case, so a list added here must not be empty.
    for (auto const& arguments : cases)
        EXPECT_FALSE(parse(arguments).ok()) << arguments.front();
}

TEST(RunOptions, StartRouteStaysOnThePageOrigin)
{
    struct Case {
        char const* route;
        bool own;
    };
    // `/editor/p?returnTo=/a:b` is accepted with a colon in its query, while
    // `/javascript:alert(1)` is refused with one in its path. A doubled slash is refused at the
    // start and in the middle alike.
    Case const cases[] = {
        {"/", true},
        {"/editor/3f2a-77", true},
        {"/?section=projects#top", true},
        {"/editor/p?returnTo=/a:b", true},
        {"", false},
        {"editor/p", false},
        {"//evil.example/x", false},
        {"/editor//p", false},
        {"https://evil.example/", false},
        {"/javascript:alert(1)", false},
        {"/\\evil.example", false},
        {"/editor/p\n", false},
    };
    for (auto const& [route, own] : cases)
        EXPECT_EQ(is_own_route(route), own) << route;
    // A foreign route has to fail the whole command line; dropping the option and starting anyway
    // would not pass.
    EXPECT_FALSE(parse({"--start-route", "https://evil.example/"}).ok());
}

} // namespace
} // namespace qv
