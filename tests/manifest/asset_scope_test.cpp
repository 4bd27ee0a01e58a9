#include <gtest/gtest.h>

#include "manifest/asset_scope.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using testing::TempDir;
using testing::write_file;

class AssetScopeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = temp.path() / "programdata" / "com.quorvin.translate";
        legacy = temp.path() / "config" / "com.quorvin.translate";
        std::filesystem::create_directories(data / "tasks" / "t1");
        std::filesystem::create_directories(legacy);
        std::filesystem::create_directories(temp.path() / "home");
        write_file(data / "tasks" / "t1" / "cover.png", "png");
        write_file(temp.path() / "home" / "secret.txt", "secret");
    }

    TempDir temp;
    std::filesystem::path data;
    std::filesystem::path legacy;
};

TEST_F(AssetScopeFixture, InsideOutsideAndEscapes)
{
    AssetScope scope({data, legacy});
    EXPECT_TRUE(scope.allows(data / "tasks" / "t1" / "cover.png"));
    EXPECT_TRUE(scope.allows(data));
    EXPECT_TRUE(scope.allows(data / "tasks" / "missing.png")); // absent, but inside: the scheme answers 404
    EXPECT_FALSE(scope.allows(temp.path() / "home" / "secret.txt"));
    EXPECT_FALSE(scope.allows(data / ".." / ".." / "home" / "secret.txt"));
    EXPECT_FALSE(scope.allows(data / "missing" / ".." / ".." / ".." / "home" / "secret.txt"));
    EXPECT_FALSE(scope.allows(std::filesystem::path(data.string() + "-other") / "x"));
    EXPECT_FALSE(scope.allows("tasks/t1/cover.png"));
    EXPECT_FALSE(scope.allows(""));
}

TEST_F(AssetScopeFixture, LinksAreJudgedByWhereTheyPoint)
{
    std::filesystem::create_symlink(temp.path() / "home" / "secret.txt", data / "link.txt");
    std::filesystem::create_directory_symlink(temp.path() / "home", data / "linked-home");
    std::filesystem::create_directory_symlink(data, temp.path() / "home" / "data-link");
    AssetScope scope({data});
    EXPECT_FALSE(scope.allows(data / "link.txt"));
    EXPECT_FALSE(scope.allows(data / "linked-home" / "secret.txt"));
    EXPECT_TRUE(scope.allows(temp.path() / "home" / "data-link" / "tasks" / "t1" / "cover.png"));
}

TEST_F(AssetScopeFixture, BuiltFromTheFoldersOfThisUser)
{
    // The data folder is in scope wherever PROGRAMDATA puts it; its neighbours are not.
    testing::ScopedEnv programdata("PROGRAMDATA", (temp.path() / "programdata").string());
    testing::ScopedEnv config("XDG_CONFIG_HOME", (temp.path() / "config").string());
    testing::ScopedEnv local("XDG_DATA_HOME", (temp.path() / "local").string());
    write_file(temp.path() / "programdata" / "other" / "x.png", "x");
    write_file(legacy / "old.png", "x");
    auto scope = AssetScope::for_this_user();
    EXPECT_TRUE(scope.allows(data / "tasks" / "t1" / "cover.png"));
    EXPECT_TRUE(scope.allows(legacy / "old.png"));
    EXPECT_TRUE(scope.allows(temp.path() / "local" / "com.quorvin.translate" / "x.png"));
    EXPECT_FALSE(scope.allows(temp.path() / "programdata" / "other" / "x.png"));
    EXPECT_FALSE(scope.allows(temp.path() / "home" / "secret.txt"));
}

} // namespace
} // namespace qv
