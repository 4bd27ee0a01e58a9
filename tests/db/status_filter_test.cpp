#include <gtest/gtest.h>

#include "db/project_queries.h"
#include "db/status_filter.h"
#include "db/task_queries.h"
#include "store_test_support.h"
#include "support/result_assertions.h"

#include <fmt/format.h>

namespace qv {
namespace {

constexpr TaskStatus all_statuses[] = {TaskStatus::Queued, TaskStatus::Pending, TaskStatus::Running, TaskStatus::Ocr,
    TaskStatus::Mask, TaskStatus::Inpaint, TaskStatus::Translate, TaskStatus::Layout, TaskStatus::Completed,
    TaskStatus::Failed, TaskStatus::Paused};

std::string selected(std::optional<std::string_view> filter)
{
    std::string words;
    for (auto const status : all_statuses) {
        if (status_matches_filter(status, filter))
            words += std::string(task_status_word(status)) + " ";
    }
    return words;
}

TEST(StatusFilter, WordsSelectTheirStatusesAndAnythingElseSelectsAll)
{
    std::string const every = "queued pending running ocr mask inpaint translate layout completed failed paused ";
    std::pair<std::optional<std::string_view>, std::string> const cases[] = {
        {std::nullopt, every},
        {"all", every},
        {"running", "running ocr mask inpaint translate layout "},
        {"queued", "queued pending "},
        {"failed", "failed "},
        {"paused", "paused "},
        {"completed", "completed "},
        {"Completed", every},
        {" paused", every},
        {"", every},
        {"pending", every},
    };
    for (auto const& [filter, words] : cases)
        EXPECT_EQ(selected(filter), words) << filter.value_or("(none)");
}

class ClearTasks : public testing::StoreTest {
protected:
    ClearTasks() { add_one_task_per_status(); }
    void add_one_task_per_status()
    {
        int second = 0;
        for (auto const status : all_statuses) {
            auto const word = task_status_word(status);
            testing::add_task_row(db, word, word, fmt::format("2024-01-01T00:00:{:02}+00:00", second++));
        }
    }
    std::string remaining()
    {
        return text("SELECT group_concat(id, ' ') FROM (SELECT id FROM translation_tasks ORDER BY created_at)")
            .value_or("");
    }
};

TEST_F(ClearTasks, ActiveTasksAreNeverCleared)
{
    EXPECT_EQ(clear_tasks_by_filter(db, "running").value(), 0);
    EXPECT_EQ(remaining(), "queued pending running ocr mask inpaint translate layout completed failed paused");

    EXPECT_EQ(clear_tasks_by_filter(db, "queued").value(), 2);
    EXPECT_EQ(remaining(), "running ocr mask inpaint translate layout completed failed paused");
}

TEST_F(ClearTasks, EveryFilterOutsideTheWordsClearsAllThatIsNotActive)
{
    for (std::optional<std::string_view> const filter : {std::optional<std::string_view>(), {"all"}, {"Completed"}}) {
        SCOPED_TRACE(filter.value_or("(none)"));
        sql("SAVEPOINT before");
        EXPECT_EQ(clear_tasks_by_filter(db, filter).value(), 5);
        EXPECT_EQ(remaining(), "running ocr mask inpaint translate layout");
        sql("ROLLBACK TO before; RELEASE before");
    }
}

TEST_F(ClearTasks, ClearedTasksLeaveTheirProjects)
{
    ASSERT_OK(ensure_project_for_task(db, "p", "completed", "/c.png", "/p.json"));
    EXPECT_EQ(clear_tasks_by_filter(db, "completed").value(), 1);
    auto const projects = fetch_projects(db, 50).value();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_FALSE(projects[0].task_id.has_value());
    EXPECT_EQ(projects[0].work_dir, "/data/tasks/completed");
}

TEST_F(ClearTasks, OnlyTheNewestTenThousandAreLookedAt)
{
    sql("DELETE FROM translation_tasks;"
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10001) "
        "INSERT INTO translation_tasks (id, file_name, source_path, status, source_lang, target_lang, work_dir, "
        "created_at, updated_at) SELECT printf('task-%05d', i), 'a.png', 's', 'completed', 'ja', 'en', 'w', "
        "printf('2024-01-01T00:00:00.%06d+00:00', i), 'u' FROM n;"
        "COMMIT;");
    auto const cleared = clear_tasks_by_filter(db, std::nullopt);
    ASSERT_OK(cleared);
    EXPECT_EQ(cleared.value(), 10'000);
    EXPECT_EQ(remaining(), "task-00001");
}

TEST_F(ClearTasks, FailureKeepsTheDeletionsBeforeIt)
{
    // ABORT undoes the failing statement only; ROLLBACK makes SQLite give up the whole transaction
    // the pass runs in. Either way the outcome is that of statements committing one by one.
    for (std::string_view const raise : {"ABORT", "ROLLBACK"}) {
        SCOPED_TRACE(raise);
        sql("DROP TRIGGER IF EXISTS refuse; DELETE FROM translation_tasks; DELETE FROM projects");
        add_one_task_per_status();
        ASSERT_OK(ensure_project_for_task(db, "p", "completed", "/c.png", "/p.json"));
        sql(fmt::format("CREATE TRIGGER refuse BEFORE DELETE ON translation_tasks "
                        "WHEN old.id = 'completed' BEGIN SELECT RAISE({}, 'refused by trigger'); END",
            raise));
        ASSERT_ERROR(clear_tasks_by_filter(db, std::nullopt), "refused by trigger");

        // Newest first: the paused and failed tasks went before the refusal and stay deleted, also for
        // another connection, and the refused task's projects are already unlinked.
        auto other = Database::connect(db_path());
        ASSERT_OK(other);
        EXPECT_EQ(testing::query_text(other.value(),
                      "SELECT group_concat(id, ' ') FROM (SELECT id FROM translation_tasks ORDER BY created_at)"),
            "queued pending running ocr mask inpaint translate layout completed");
        EXPECT_EQ(testing::query_text(other.value(), "SELECT quote(task_id) FROM projects"), "NULL");
    }
}

} // namespace
} // namespace qv
