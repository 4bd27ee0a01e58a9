#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/paths/app_folders.h"
#include "platform/paths/private_temp_dir.h"
#include "support/result_assertions.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

mode_t mode_of(fs::path const& path)
{
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(AppFolders, DataFolderFollowsProgramDataThenXdgThenHome)
{
    TempDir temp;
    std::string const program_data = (temp / "pd").string();
    std::string const data_home = (temp / "xdg").string();
    std::string const home = (temp / "home").string();
    struct Case {
        std::optional<std::string_view> program_data;
        std::optional<std::string_view> data_home;
        fs::path expected;
    } const cases[] = {
        {program_data, data_home, temp / "pd" / "com.quorvin.translate"},
        {std::nullopt, data_home, temp / "xdg" / "com.quorvin.translate"},
        {"", data_home, temp / "xdg" / "com.quorvin.translate"},
        {std::nullopt, "relative/ignored", temp / "home" / ".local/share/com.quorvin.translate"},
        {std::nullopt, std::nullopt, temp / "home" / ".local/share/com.quorvin.translate"},
    };
    ScopedEnv home_env("HOME", home);
    for (auto const& c : cases) {
        ScopedEnv pd("PROGRAMDATA", c.program_data);
        ScopedEnv xdg("XDG_DATA_HOME", c.data_home);
        auto location = data_dir_location();
        ASSERT_OK(location);
        EXPECT_EQ(location.value(), c.expected);
    }
}

TEST(AppFolders, RelativeProgramDataNeedsAWorkingFolder)
{
    TempDir temp;
    fs::path const previous = fs::current_path();
    ScopedEnv pd("PROGRAMDATA", "relative");
    fs::create_directory(temp / "cwd");
    fs::current_path(temp / "cwd");
    auto const inside = data_dir_location();
    fs::remove(temp / "cwd");
    auto const gone = data_dir_location();
    fs::current_path(previous);
    ASSERT_OK(inside);
    EXPECT_EQ(inside.value(), fs::canonical(temp.path()) / "cwd/relative/com.quorvin.translate");
    ASSERT_ERROR(gone, "No such file or directory (os error 2)");
}

TEST(AppFolders, DataFolderIsCreatedPrivateOrReportsWhy)
{
    TempDir temp;
    {
        ScopedEnv pd("PROGRAMDATA", (temp / "a/b").string());
        auto dir = data_root_dir();
        ASSERT_OK(dir);
        EXPECT_EQ(dir.value(), temp / "a/b/com.quorvin.translate");
        EXPECT_TRUE(fs::is_directory(dir.value()));
        EXPECT_EQ(mode_of(dir.value()), 0700u);
        ASSERT_OK(data_root_dir()); // an existing folder is fine
    }
    testing::write_file(temp / "file", "x");
    ScopedEnv pd("PROGRAMDATA", (temp / "file").string());
    ASSERT_ERROR(data_root_dir(),
        "无法创建数据目录 " + (temp / "file/com.quorvin.translate").string() + ": Not a directory (os error 20)");
}

TEST(AppFolders, LegacyFolderFollowsXdgConfigThenHome)
{
    TempDir temp;
    ScopedEnv home("HOME", temp.path().string());
    {
        ScopedEnv config("XDG_CONFIG_HOME", (temp / "cfg").string());
        EXPECT_EQ(legacy_data_dir().value(), temp / "cfg/com.quorvin.translate");
    }
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(legacy_data_dir().value(), temp / ".config/com.quorvin.translate");
}

TEST(AppFolders, PythonHomeIsTheFolderHoldingTheStandardLibrary)
{
    TempDir temp;
    testing::write_file(temp / "env/bin/python3", "");
    EXPECT_EQ(python_home_dir(temp / "env/bin/python3"), std::nullopt);

    fs::create_directories(temp / "env/lib/python3.11/encodings");
    EXPECT_EQ(python_home_dir(temp / "env/bin/python3"), temp / "env");

    testing::write_file(temp / "flat/python3", "");
    fs::create_directories(temp / "flat/lib/python3.12/encodings");
    EXPECT_EQ(python_home_dir(temp / "flat/python3"), temp / "flat");

    // A version folder without the encodings package does not count.
    testing::write_file(temp / "bare/bin/python3", "");
    fs::create_directories(temp / "bare/lib/python3.11");
    EXPECT_EQ(python_home_dir(temp / "bare/bin/python3"), std::nullopt);
}

TEST(PrivateTempDir, IsCreatedPrivateAndNarrowedWhenOpen)
{
    TempDir temp;
    ScopedEnv cache("XDG_CACHE_HOME", temp.path().string());
    auto dir = private_temp_dir();
    ASSERT_OK(dir);
    EXPECT_EQ(dir.value(), temp / "quorvin-translate");
    EXPECT_EQ(mode_of(dir.value()), 0700u);

    chmod(dir.value().c_str(), 0777);
    ASSERT_OK(private_temp_dir());
    EXPECT_EQ(mode_of(dir.value()), 0700u);
}

TEST(PrivateTempDir, LiesOnDiskInTheCacheFolderNotInTheRuntimeFolder)
{
    TempDir temp;
    ScopedEnv runtime("XDG_RUNTIME_DIR", (temp / "run").string());
    ScopedEnv home("HOME", (temp / "home").string());
    struct Case {
        std::optional<std::string> cache_home;
        fs::path expected;
    };
    for (auto const& c : { Case { std::nullopt, temp / "home/.cache/quorvin-translate" },
             Case { std::string("relative/cache"), temp / "home/.cache/quorvin-translate" },
             Case { (temp / "cache").string(), temp / "cache/quorvin-translate" } }) {
        std::optional<ScopedEnv> cache;
        if (c.cache_home)
            cache.emplace("XDG_CACHE_HOME", *c.cache_home);
        else
            cache.emplace("XDG_CACHE_HOME", std::nullopt);
        auto dir = private_temp_dir();
        ASSERT_OK(dir);
        EXPECT_EQ(dir.value(), c.expected);
        EXPECT_EQ(mode_of(dir.value()), 0700u);
    }
    EXPECT_FALSE(fs::exists(temp / "run"));
}

TEST(PrivateTempDir, RefusesALinkOrAFileInItsPlace)
{
    TempDir temp;
    fs::create_directories(temp / "elsewhere");
    ScopedEnv cache("XDG_CACHE_HOME", temp.path().string());
    fs::create_directory_symlink(temp / "elsewhere", temp / "quorvin-translate");
    std::string const refusal
        = "temporary folder is not a private folder of this user: " + (temp / "quorvin-translate").string();
    ASSERT_ERROR(private_temp_dir(), refusal);

    fs::remove(temp / "quorvin-translate");
    testing::write_file(temp / "quorvin-translate", "");
    ASSERT_ERROR(private_temp_dir(), refusal);
}

} // namespace
} // namespace qv
