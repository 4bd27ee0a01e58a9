#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/paths/file_ops.h"
#include "support/result_assertions.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

unsigned mode_of(fs::path const& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(CopyFileReplacing, KeepsTheTargetsModeAndWritesThroughALink)
{
    TempDir temp;
    write_file(temp / "new.png", "new bytes");
    write_file(temp / "picked.png", "old bytes");
    ::chmod((temp / "picked.png").c_str(), 0600);
    fs::create_directories(temp / "album");
    write_file(temp / "album/real.png", "old bytes");
    ::chmod((temp / "album/real.png").c_str(), 0640);
    fs::create_symlink(temp / "album/real.png", temp / "link.png");

    ASSERT_OK(copy_file_replacing(temp / "new.png", temp / "picked.png"));
    EXPECT_EQ(read_file(temp / "picked.png"), "new bytes");
    EXPECT_EQ(mode_of(temp / "picked.png"), 0600u);

    ASSERT_OK(copy_file_replacing(temp / "new.png", temp / "link.png"));
    EXPECT_TRUE(fs::is_symlink(temp / "link.png"));
    EXPECT_EQ(read_file(temp / "album/real.png"), "new bytes");
    EXPECT_EQ(mode_of(temp / "album/real.png"), 0640u);

    ASSERT_OK(copy_file_replacing(temp / "new.png", temp / "fresh.png"));
    EXPECT_EQ(read_file(temp / "fresh.png"), "new bytes");
}

} // namespace
} // namespace qv
