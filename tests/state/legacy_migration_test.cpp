#include <gtest/gtest.h>

#include "db/database.h"
#include "state/legacy_migration.h"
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

class LegacyMigration : public ::testing::Test {
protected:
    TempDir temp;
    fs::path legacy = temp / "cfg/com.quorvin.translate";
    fs::path data = temp / "pd/com.quorvin.translate";
    ScopedEnv config_home {"XDG_CONFIG_HOME", (temp / "cfg").string()};

    void SetUp() override { fs::create_directories(data); }

    // A database as the first release wrote it: the first 14 task columns only.
    void write_old_database(std::string const& source_path, std::string const& project_json_path)
    {
        auto db = Database::connect(data / "app.db");
        ASSERT_OK(db);
        ASSERT_OK(db.value().execute(R"(
            CREATE TABLE translation_tasks (id TEXT PRIMARY KEY, file_name TEXT NOT NULL,
                source_path TEXT NOT NULL, status TEXT NOT NULL, progress INTEGER NOT NULL DEFAULT 0,
                stage_message TEXT NOT NULL DEFAULT '', error_message TEXT, source_lang TEXT NOT NULL,
                target_lang TEXT NOT NULL, inpainted_path TEXT, project_json_path TEXT,
                work_dir TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
            CREATE TABLE projects (id TEXT PRIMARY KEY, task_id TEXT, name TEXT NOT NULL,
                file_name TEXT NOT NULL, project_json_path TEXT NOT NULL, source_image_path TEXT,
                work_dir TEXT NOT NULL, source_lang TEXT, target_lang TEXT, created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"));
        auto insert = db.value().prepare(
            "INSERT INTO translation_tasks (id, file_name, source_path, status, source_lang, target_lang, "
            "work_dir, created_at, updated_at) VALUES ('t1', 'a.png', ?1, 'completed', 'en', 'zh', ?2, '', '')");
        ASSERT_OK(insert);
        ASSERT_OK(insert.value().bind_values(source_path, (legacy / "tasks/t1").string()));
        ASSERT_OK(insert.value().run());
        auto project = db.value().prepare(
            "INSERT INTO projects (id, task_id, name, file_name, project_json_path, work_dir, created_at, "
            "updated_at) VALUES ('p1', 't1', 'a', 'a.png', ?1, '/elsewhere', '', '')");
        ASSERT_OK(project);
        ASSERT_OK(project.value().bind_values(project_json_path));
        ASSERT_OK(project.value().run());
    }

    std::string stored(std::string const& query)
    {
        auto db = Database::connect(data / "app.db");
        EXPECT_TRUE(db.ok());
        auto statement = db.value().prepare(query);
        EXPECT_TRUE(statement.ok()) << statement.error();
        EXPECT_TRUE(statement.value().step().value());
        return statement.value().text(0).value();
    }
};

TEST_F(LegacyMigration, RewritesStoredPathsOfAnOlderDatabaseWithoutLosingRows)
{
    std::string const twice = (legacy / "tasks/t1/source.png").string() + "|" + legacy.string();
    std::string const other_case = (temp / "CFG/com.quorvin.translate/tasks/t1/project.json").string();
    write_old_database(twice, other_case);

    ASSERT_OK(migrate_legacy_data_dir(legacy, data));
    // Only the leading prefix is replaced.
    EXPECT_EQ(stored("SELECT source_path FROM translation_tasks WHERE id = 't1'"),
        (data / "tasks/t1/source.png").string() + "|" + legacy.string());
    EXPECT_EQ(stored("SELECT work_dir FROM translation_tasks WHERE id = 't1'"), (data / "tasks/t1").string());
    // Letter case counts.
    EXPECT_EQ(stored("SELECT project_json_path FROM projects WHERE id = 'p1'"), other_case);
    EXPECT_EQ(stored("SELECT work_dir FROM projects WHERE id = 'p1'"), "/elsewhere");
    // The column migration ran, so the task now has the later columns.
    EXPECT_EQ(stored("SELECT engine_mode FROM translation_tasks WHERE id = 't1'"), "local");

    // A second start finds nothing more to change.
    ASSERT_OK(migrate_legacy_data_dir(legacy, data));
    EXPECT_EQ(stored("SELECT work_dir FROM translation_tasks WHERE id = 't1'"), (data / "tasks/t1").string());
}

TEST_F(LegacyMigration, ADataFolderInsideTheLegacyFolderGainsNoLevelAtEachStart)
{
    data = legacy / "data";
    fs::create_directories(data);
    std::string const sibling = legacy.string() + "2/tasks/t1/source.png";
    write_old_database(sibling, (legacy / "tasks/t1/project.json").string());
    for (int start = 0; start < 3; ++start)
        ASSERT_OK(migrate_legacy_data_dir(legacy, data));
    EXPECT_EQ(stored("SELECT work_dir FROM translation_tasks WHERE id = 't1'"), (data / "tasks/t1").string());
    EXPECT_EQ(stored("SELECT project_json_path FROM projects WHERE id = 'p1'"), (data / "tasks/t1/project.json").string());
    // A folder whose name merely begins like the legacy folder's is another folder.
    EXPECT_EQ(stored("SELECT source_path FROM translation_tasks WHERE id = 't1'"), sibling);
}

TEST_F(LegacyMigration, CopiesOnlyTaskFoldersMissingFromTheDataFolder)
{
    write_file(legacy / "tasks/only-legacy/source.png", "legacy image");
    write_file(legacy / "tasks/in-both/source.png", "legacy copy");
    write_file(data / "tasks/in-both/source.png", "current copy");
    write_file(legacy / "tasks/stray.txt", "a file, not a task folder");

    ASSERT_OK(migrate_legacy_data_dir(legacy, data)); // no app.db: no rewrite, folders still copied
    EXPECT_EQ(read_file(data / "tasks/only-legacy/source.png"), "legacy image");
    EXPECT_EQ(read_file(data / "tasks/in-both/source.png"), "current copy");
    EXPECT_FALSE(fs::exists(data / "tasks/stray.txt"));
    EXPECT_FALSE(fs::exists(data / "app.db"));
    EXPECT_EQ(read_file(legacy / "tasks/only-legacy/source.png"), "legacy image"); // nothing moved
}

TEST_F(LegacyMigration, SameFolderReadsNothing)
{
    write_file(data / "app.db", "not a database");
    write_file(data / "tasks/t/x", "x");
    ASSERT_OK(migrate_legacy_data_dir(data / ".", data));
    EXPECT_EQ(read_file(data / "app.db"), "not a database");
}

TEST_F(LegacyMigration, DatabaseErrorsEndTheMigration)
{
    write_file(data / "app.db", "not a database at all, just some bytes that fill a page");
    EXPECT_FALSE(migrate_legacy_data_dir(legacy, data).ok());
}

TEST_F(LegacyMigration, RemapsLegacyPathsIntoTheDataFolder)
{
    struct Case {
        fs::path path;
        fs::path expected;
    } const cases[] = {
        {legacy, data},
        {legacy.string() + "/", data},
        {legacy / "tasks/T1/Source.PNG", data / "tasks/T1/Source.PNG"},
        {legacy.string() + "\\tasks\\t1//x.png", data / "tasks/t1/x.png"},
        {temp / "cfg/com.quorvin.translate2/x", temp / "cfg/com.quorvin.translate2/x"},
        {"/somewhere/else.png", "/somewhere/else.png"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(remap_legacy_app_data_path(c.path, data), c.expected) << c.path;
}

} // namespace
} // namespace qv
