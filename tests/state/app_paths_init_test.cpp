#include <gtest/gtest.h>

#include <sys/stat.h>

#include "state/app_paths.h"
#include "support/result_assertions.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

// The application paths are set once per process, so this program holds one test.
TEST(InitAppPaths, SetsThePathsOnceAfterCarryingOverTheLegacyFolder)
{
    TempDir temp;
    ScopedEnv program_data("PROGRAMDATA", (temp / "pd").string());
    ScopedEnv config_home("XDG_CONFIG_HOME", (temp / "cfg").string());
    testing::write_file(temp / "cfg/com.quorvin.translate/tasks/t1/source.png", "legacy");

    ASSERT_ERROR(app_paths(), "app paths not initialized");
    ASSERT_ERROR(app_data_dir(), "app paths not initialized");

    ASSERT_OK(init_app_paths());
    fs::path const data = temp / "pd/com.quorvin.translate";
    EXPECT_EQ(app_data_dir().value(), data);
    EXPECT_EQ(testing::read_file(data / "tasks/t1/source.png"), "legacy");
    AppPaths const* paths = app_paths().value();
    EXPECT_EQ(paths->dev_root, fs::path(QV_SOURCE_DIR) / "src");
    EXPECT_EQ(paths->resource_dir, std::nullopt); // no resources folder beside the test program
    struct stat info {};
    ASSERT_EQ(stat(data.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A PROGRAMDATA read later never moves the folder, and a second start is refused.
    ScopedEnv moved("PROGRAMDATA", (temp / "other").string());
    ASSERT_ERROR(init_app_paths(), "app paths already initialized");
    EXPECT_EQ(app_data_dir().value(), data);
}

} // namespace
} // namespace qv
