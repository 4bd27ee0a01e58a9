#include <gtest/gtest.h>

#include "platform/paths/path_helpers.h"
#include "support/result_assertions.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(CopyDirRecursive, CopiesTreeKeepingLinksAsLinks)
{
    TempDir temp;
    write_file(temp / "src/a.txt", "a");
    write_file(temp / "src/sub/deep/b.txt", "b");
    fs::create_directories(temp / "src/empty");
    fs::create_symlink("a.txt", temp / "src/link");
    write_file(temp / "outside.txt", "secret");
    fs::create_symlink(temp / "outside.txt", temp / "src/out-link");

    ASSERT_OK(copy_dir_recursive(temp / "src", temp / "dst/nested"));
    EXPECT_EQ(read_file(temp / "dst/nested/a.txt"), "a");
    EXPECT_EQ(read_file(temp / "dst/nested/sub/deep/b.txt"), "b");
    EXPECT_TRUE(fs::is_directory(temp / "dst/nested/empty"));
    EXPECT_EQ(fs::read_symlink(temp / "dst/nested/link"), "a.txt");
    EXPECT_EQ(fs::read_symlink(temp / "dst/nested/out-link"), temp / "outside.txt");
}

TEST(CopyDirRecursive, ReplacesFilesButNeverWritesThroughALinkInTheTarget)
{
    TempDir temp;
    write_file(temp / "src/a.txt", "new");
    write_file(temp / "src/b.txt", "new b");
    write_file(temp / "dst/a.txt", "old");
    write_file(temp / "victim.txt", "keep");
    fs::create_symlink(temp / "victim.txt", temp / "dst/b.txt");

    ASSERT_OK(copy_dir_recursive(temp / "src", temp / "dst"));
    EXPECT_EQ(read_file(temp / "dst/a.txt"), "new");
    EXPECT_FALSE(fs::is_symlink(temp / "dst/b.txt"));
    EXPECT_EQ(read_file(temp / "dst/b.txt"), "new b");
    EXPECT_EQ(read_file(temp / "victim.txt"), "keep");
}

TEST(CopyDirRecursive, MissingSourceFailsWithTheSystemTextAfterCreatingTheTarget)
{
    TempDir temp;
    ASSERT_ERROR(copy_dir_recursive(temp / "missing", temp / "dst"), "No such file or directory (os error 2)");
    EXPECT_TRUE(fs::is_directory(temp / "dst"));
}

TEST(PathHelpers, CompareKeyIgnoresSlashKindAndTrailingSeparators)
{
    EXPECT_EQ(path_compare_key("/Home/u/.config/x/"), path_compare_key("\\Home\\u\\.config\\x"));
    EXPECT_EQ(path_compare_key("/a/b///"), "\\a\\b");
    // Linux names are case-sensitive, so case stays part of the key.
    EXPECT_NE(path_compare_key("/a/B"), path_compare_key("/a/b"));
}

TEST(PathHelpers, WithinComparesWholeComponents)
{
    struct Case {
        char const* folder;
        char const* path;
        bool within;
    } const cases[] = {
        {"/data", "/data", true},
        {"/data", "/data/", true},
        {"/data/", "/data/tasks/x.png", true},
        {"/data", "/data/./tasks", true},
        {"/data", "/data2", false},
        {"/data", "/data2/x", false},
        {"/data", "/", false},
        {"/data/tasks", "/data", false},
        {"/data", "relative/data", false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_path_within(c.folder, c.path), c.within) << c.folder << " " << c.path;
}

TEST(PathHelpers, CanonicalTextResolvesLinksOrKeepsThePath)
{
    TempDir temp;
    write_file(temp / "real/f.txt", "");
    fs::create_directory_symlink(temp / "real", temp / "alias");
    auto const real = fs::canonical(temp / "real/f.txt").string();
    EXPECT_EQ(canonical_path_text(temp / "alias/../alias/f.txt"), real);
    EXPECT_EQ(canonical_path_text(temp / "missing/x"), (temp / "missing/x").string());
    EXPECT_EQ(path_text_without_verbatim("/a/b"), "/a/b");
}

TEST(PathHelpers, ParentComponentIsFoundAnywhere)
{
    EXPECT_TRUE(has_parent_component("/data/../x"));
    EXPECT_TRUE(has_parent_component("/data/x/.."));
    EXPECT_FALSE(has_parent_component("/data/..x/y"));
}

} // namespace
} // namespace qv
