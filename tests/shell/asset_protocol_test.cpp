#include <gtest/gtest.h>

#include "fake_front_end.h"
#include "shell/core/asset_protocol.h"
#include "shell/core/byte_ranges.h"
#include "support/bounded_child.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using testing::TempDir;
using testing::write_file;

std::string header(SchemeResponse const& response, std::string const& name)
{
    for (auto const& [key, value] : response.headers) {
        if (key == name)
            return value;
    }
    return "<none>";
}

class AssetProtocolFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = temp.path() / "data";
        write_file(root / "tasks" / "t 1" / "图.png", "\x89PNG\r\n\x1a\n0123456789");
        write_file(temp.path() / "outside.txt", "secret");
    }

    SchemeResponse get(std::string const& path, std::optional<std::string> range = std::nullopt)
    {
        AssetScope scope({root});
        encoded = testing::encode_uri_component(path);
        return serve_local_asset(scope, {encoded, std::move(range), "http://127.0.0.1:9"});
    }

    TempDir temp;
    std::filesystem::path root;
    std::string encoded;
};

TEST_F(AssetProtocolFixture, ServesFilesInsideTheScopeWithCors)
{
    auto response = get((root / "tasks" / "t 1" / "图.png").string());
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "\x89PNG\r\n\x1a\n0123456789");
    EXPECT_EQ(response.content_type, "image/png");
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "http://127.0.0.1:9");
    // Whole or in part, a local file is never stored by the browser.
    EXPECT_EQ(header(response, "Cache-Control"), "no-store");
    EXPECT_EQ(header(get((root / "tasks" / "t 1" / "图.png").string(), "bytes=0-3"), "Cache-Control"), "no-store");
}

TEST_F(AssetProtocolFixture, RefusesInvalidAndOutsidePaths)
{
    struct Case {
        std::string path;
        int status;
    };
    Case const cases[] = {
        {"", 403},
        {"relative/x.png", 403},
        {(temp.path() / "outside.txt").string(), 403},
        {(root / ".." / "outside.txt").string(), 403},
        {root.string() + std::string("\0x", 2), 403},
        {(root / "tasks" / "missing.png").string(), 404},
        {(root / "tasks").string(), 404},
        {"/" + std::string(100000, 'a'), 403},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        auto response = get(c.path);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "http://127.0.0.1:9");
    }
    std::filesystem::create_symlink(temp.path() / "outside.txt", root / "link.txt");
    EXPECT_EQ(get((root / "link.txt").string()).status, 403);
}

TEST_F(AssetProtocolFixture, RangeReplies)
{
    auto path = (root / "tasks" / "t 1" / "图.png").string();
    auto single = get(path, "bytes=8-11");
    EXPECT_EQ(single.status, 206);
    EXPECT_EQ(single.body, "0123");
    EXPECT_EQ(single.content_type, "image/png");
    EXPECT_EQ(header(single, "Content-Range"), "bytes 8-11/18");

    EXPECT_EQ(get(path, "bytes=-3").body, "789");
    EXPECT_EQ(get(path, "bytes=15-").body, "789");
    EXPECT_EQ(header(get(path, "bytes=10-1000"), "Content-Range"), "bytes 10-17/18");

    // Several ranges, overlapping or not, get the whole file once.
    std::string overlapping = "bytes=0-";
    for (int i = 1; i < 16; ++i)
        overlapping += ",0-";
    for (std::string const& several : {std::string("bytes=8-9, 16-17"), overlapping}) {
        auto whole = get(path, several);
        EXPECT_EQ(whole.status, 200);
        EXPECT_EQ(whole.body, "\x89PNG\r\n\x1a\n0123456789");
        EXPECT_EQ(whole.content_type, "image/png");
        EXPECT_EQ(header(whole, "Content-Range"), "<none>");
    }

    for (std::string bad : {"bytes=18-", "bytes=5-2", "items=0-1", "bytes=", "bytes=a-b", "bytes=0-0,1-1,2-2,3-3,4-4,5-5,"
                                "6-6,7-7,8-8,9-9,10-10,11-11,12-12,13-13,14-14,15-15,16-16"}) {
        SCOPED_TRACE(bad);
        auto refused = get(path, bad);
        EXPECT_EQ(refused.status, 416);
        EXPECT_EQ(header(refused, "Content-Range"), "bytes */18");
    }
}

TEST_F(AssetProtocolFixture, OverlappingRangesCostNoMoreMemoryThanTheFile)
{
    auto const big = root / "big.png";
    write_file(big, "\x89PNG\r\n\x1a\n");
    std::filesystem::resize_file(big, 32u << 20);
    std::string overlapping = "bytes=0-";
    for (int i = 1; i < 16; ++i)
        overlapping += ",0-";
    // 16 copies of the file would need 512 MiB; the child has 160 MiB to spare.
    int const exit = testing::run_bounded(160u << 20, 20, [&] {
        auto const answer = get(big.string(), overlapping);
        return answer.status == 200 && answer.body.size() == (32u << 20) ? 0 : 1;
    });
    EXPECT_EQ(exit, 0);
}

TEST(ByteRanges, ClampsToTheFile)
{
    auto ranges = parse_byte_ranges("bytes=0-0, -1, 5-", 10);
    ASSERT_TRUE(ranges);
    ASSERT_EQ(ranges->size(), 3u);
    EXPECT_EQ((*ranges)[1].first, 9u);
    EXPECT_EQ((*ranges)[2].last, 9u);
    EXPECT_FALSE(parse_byte_ranges("bytes=0-1", 0));
    EXPECT_FALSE(parse_byte_ranges("bytes=-0", 10));
}

} // namespace
} // namespace qv
