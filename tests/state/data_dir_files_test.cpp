/*
 * Checks that reads and writes through these functions stay inside the data folder, and that error
 * texts name the right path and step. A requested path is resolved to canonical form, including
 * parts that do not exist yet, and is then compared with the canonical data folder. Reading and
 * writing both build on that resolution, so they return canonical paths in later errors but the
 * caller's path in refusals. The last test covers the separate texts for failed file and folder
 * access.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "state/data_dir_files.h"
#include "support/result_assertions.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

// Members are initialized in declaration order, so temp must stay first: the paths and the
// environment value are built from it.
class DataDirFiles : public ::testing::Test {
protected:
    TempDir temp;
    // The data folder is reached through a link, so given and canonical forms differ.
    fs::path real_parent = fs::canonical(temp.path());
    fs::path data = temp / "alias/com.quorvin.translate";
    fs::path canonical_data = real_parent / "real/com.quorvin.translate";
    // The name begins with the data folder's full name, so a plain text prefix test would wrongly
    // accept it.
    fs::path sibling = temp / "alias/com.quorvin.translate2";
    // Paths under this folder's com.quorvin.translate are mapped to the data folder. The folder
    // itself is not created, so the mapping cannot depend on it existing.
    ScopedEnv config_home {"XDG_CONFIG_HOME", (temp / "cfg").string()};

    void SetUp() override
    {
        // The real folder must exist before the link to it, and the link before the sibling file,
        // which is written through alias and lands under real.
        fs::create_directories(real_parent / "real/com.quorvin.translate/tasks/t1");
        fs::create_directory_symlink(real_parent / "real", temp / "alias");
        write_file(canonical_data / "tasks/t1/source.png", "image");
        write_file(sibling / "secret.txt", "sibling");
        write_file(temp / "outside/secret.txt", "outside");
    }

    // Refusals repeat the path as the caller gave it, not the resolved one.
    std::string refusal(fs::path const& path) { return "不允许访问数据目录外的路径: " + path.string(); }
};

TEST_F(DataDirFiles, PathsInsideResolveToTheirCanonicalForm)
{
    // Missing parts are allowed. For tasks/t1/tmp/mask.png the existing tasks/t1 is made canonical
    // and tmp/mask.png is appended, although tmp does not exist.
    struct Case {
        fs::path path;
        fs::path expected;
    } const cases[] = {
        {data / "tasks/t1/source.png", canonical_data / "tasks/t1/source.png"},
        {data / "tasks/t1/new.png", canonical_data / "tasks/t1/new.png"},
        {data / "tasks/t1/tmp/mask.png", canonical_data / "tasks/t1/tmp/mask.png"},
        {data / "tasks/../tasks/t1/./x.png", canonical_data / "tasks/t1/x.png"},
        {data, canonical_data},
        {temp / "cfg/com.quorvin.translate/tasks/t1/source.png", canonical_data / "tasks/t1/source.png"},
    };
    for (auto const& c : cases) {
        auto resolved = resolve_data_dir_path(data, c.path);
        ASSERT_OK(resolved);
        EXPECT_EQ(resolved.value(), c.expected) << c.path;
    }
}

TEST_F(DataDirFiles, PathsOutsideAreRefused)
{
    // These three links sit inside the data folder but lead out of it, so a check on the written
    // path alone would let them through.
    fs::create_directory_symlink(temp / "outside", canonical_data / "tasks/t1/folder-link");
    fs::create_symlink(temp / "outside/secret.txt", canonical_data / "tasks/t1/file-link");
    // The target does not exist. Writing through this link would create it outside, which the
    // check after the loop would notice.
    fs::create_symlink(temp / "outside/new.txt", canonical_data / "tasks/t1/dangling-link");
    // The order of tests shows in the messages: a relative path is turned down before resolving, a
    // dangling link fails on access, and ".." directly after a missing folder is invalid even
    // though it would textually lead back to tasks.
    struct Case {
        fs::path path;
        std::string expected;
    } const cases[] = {
        {"tasks/t1/source.png", "需要绝对路径: tasks/t1/source.png"},
        {data / "../com.quorvin.translate2/secret.txt", refusal(data / "../com.quorvin.translate2/secret.txt")},
        {sibling / "secret.txt", refusal(sibling / "secret.txt")},
        {sibling / "new/file.txt", refusal(sibling / "new/file.txt")},
        {data / "tasks/missing/../../../outside/x", refusal(data / "tasks/missing/../../../outside/x")},
        {data / "../../outside/new.txt", refusal(data / "../../outside/new.txt")},
        {data / "tasks/t1/file-link", refusal(data / "tasks/t1/file-link")},
        {data / "tasks/t1/folder-link/secret.txt", refusal(data / "tasks/t1/folder-link/secret.txt")},
        {data / "tasks/t1/folder-link/new-dir/new.txt", refusal(data / "tasks/t1/folder-link/new-dir/new.txt")},
        {data / "tasks/t1/dangling-link",
            "无法访问路径 " + (data / "tasks/t1/dangling-link").string() + ": No such file or directory (os error 2)"},
        {data / "tasks/missing/..", "无效路径: " + (data / "tasks/missing/..").string()},
    };
    for (auto const& c : cases) {
        ASSERT_ERROR(resolve_data_dir_path(data, c.path), c.expected);
        // Writing must give the same error as resolving, before it creates any folder or file.
        ASSERT_ERROR(write_file_in_data_dir(data, c.path, "x"), c.expected);
    }
    EXPECT_FALSE(fs::exists(temp / "outside/new.txt"));
    EXPECT_FALSE(fs::exists(temp / "outside/new-dir"));
    EXPECT_EQ(read_file(temp / "outside/secret.txt"), "outside");
}

TEST_F(DataDirFiles, MissingDataFolderCannotBeResolved)
{
    // The data folder itself has to exist; unlike the requested path, it cannot have missing
    // parts.
    ASSERT_ERROR(resolve_data_dir_path(temp / "gone", temp / "gone/x"),
        "无法解析应用数据目录: No such file or directory (os error 2)");
}

TEST_F(DataDirFiles, ReadsAndWritesConfinedFiles)
{
    TextSink bytes;
    ASSERT_OK(read_file_in_data_dir(data, data / "tasks/t1/source.png", bytes));
    EXPECT_EQ(bytes.text, "image");

    // The missing tmp folder is created as part of the write.
    ASSERT_OK(write_file_in_data_dir(data, data / "tasks/t1/tmp/mask.png", "mask"));
    EXPECT_EQ(read_file(canonical_data / "tasks/t1/tmp/mask.png"), "mask");
    // The second text is shorter on purpose: without truncation the file would read "m2sk".
    ASSERT_OK(write_file_in_data_dir(data, data / "tasks/t1/tmp/mask.png", "m2"));
    EXPECT_EQ(read_file(canonical_data / "tasks/t1/tmp/mask.png"), "m2");

    // A folder gets the same "not found" text as a missing file, and the message uses the
    // canonical path.
    ASSERT_ERROR(read_file_in_data_dir(data, data, bytes), "文件不存在: " + canonical_data.string());
    ASSERT_ERROR(read_file_in_data_dir(data, data / "tasks/t1/none.png", bytes),
        "文件不存在: " + (canonical_data / "tasks/t1/none.png").string());
}

TEST_F(DataDirFiles, WriteFailuresNameTheStep)
{
    // The parent exists, so creating folders succeeds and the failure is reported for the write
    // step.
    ASSERT_ERROR(write_file_in_data_dir(data, data / "tasks/t1", "x"),
        "写入文件失败 (" + (canonical_data / "tasks/t1").string() + "): Is a directory (os error 21)");
    // source.png is a regular file, so no folder can be created below it. Only the start of the
    // message is compared, leaving the system's reason open.
    auto const result = write_file_in_data_dir(data, data / "tasks/t1/source.png/sub/x", "x");
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().starts_with("创建目录失败 (" + (canonical_data / "tasks/t1/source.png/sub").string() + "): "))
        << result.error();
}

TEST_F(DataDirFiles, InsideTestComparesWholeComponents)
{
    EXPECT_TRUE(is_path_inside_dir(data, data / "tasks/t1/source.png"));
    // The folder is given through the link and the path in canonical form, so both sides must be
    // resolved before they are compared.
    EXPECT_TRUE(is_path_inside_dir(data, canonical_data / "tasks/new.png"));
    EXPECT_TRUE(is_path_inside_dir(data, temp / "cfg/com.quorvin.translate/x"));
    EXPECT_FALSE(is_path_inside_dir(data, sibling / "secret.txt"));
    // A relative path simply answers false here, where resolve_data_dir_path returns an error.
    EXPECT_FALSE(is_path_inside_dir(data, "tasks/t1/source.png"));
    EXPECT_FALSE(is_path_inside_dir(data, temp / "outside/secret.txt"));
}

TEST(FileReadError, CodesMissingAndDeniedForSystemSettings)
{
    // Missing and denied files share the system settings code; the other errors tried here, such
    // as EBUSY, get the retry code.
    struct Case {
        int error_number;
        std::string code;
    } const cases[] = {
        {ENOENT, "FILE_ACCESS_SYSTEM_SETTINGS"},
        {ENOTDIR, "FILE_ACCESS_SYSTEM_SETTINGS"},
        {EACCES, "FILE_ACCESS_SYSTEM_SETTINGS"},
        {EPERM, "FILE_ACCESS_SYSTEM_SETTINGS"},
        {EBUSY, "FILE_ACCESS_RETRY"},
        {EIO, "FILE_ACCESS_RETRY"},
    };
    for (auto const& c : cases) {
        std::string const text = file_read_error("/home/u/图.png", std::error_code(c.error_number, std::generic_category()));
        EXPECT_EQ(text, c.code + ": 无法读取文件 /home/u/图.png (" + std::error_code(c.error_number, std::generic_category()).message()
                + " (os error " + std::to_string(c.error_number) + "))");
    }
    // The folder variant carries no code in front, even for ENOENT.
    EXPECT_EQ(dir_access_error_text("/x", std::error_code(ENOENT, std::generic_category())),
        "无法访问目录 /x: No such file or directory (os error 2)");
}

} // namespace
} // namespace qv
