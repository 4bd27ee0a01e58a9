#include <gtest/gtest.h>

#include "db/project_queries.h"
#include "db/task_queries.h"
#include "db/task_transitions.h"
#include "store_test_support.h"
#include "support/result_assertions.h"

namespace qv {
namespace {

class ProjectQueries : public testing::StoreTest {
protected:
    ProjectQueries() { testing::add_task_row(db, "t", "completed", "2024-01-01T00:00:00+00:00"); }
    std::string listed_ids()
    {
        std::string joined;
        auto const projects = fetch_projects(db, 50).value();
        for (auto const& project : projects)
            joined += project.id + " ";
        return joined;
    }
};

TEST_F(ProjectQueries, EnsureCreatesOnceFromTheTask)
{
    auto const created = ensure_project_for_task(db, "p1", "t", "/d/t/cover.png", "/d/t/project.json");
    ASSERT_OK(created);
    EXPECT_EQ(created.value(),
        (ProjectRecord {"p1", "t", "t.png", "t.png", "/d/t/project.json", "/d/t/cover.png", "/data/tasks/t", "ja",
            "en", created.value().created_at, created.value().created_at}));
    EXPECT_EQ(fetch_project(db, "p1").value(), created.value());

    auto const again = ensure_project_for_task(db, "p2", "t", "/other/cover.png", "/other/project.json");
    ASSERT_OK(again);
    EXPECT_EQ(again.value(), created.value());
    EXPECT_FALSE(fetch_project(db, "p2").value().has_value());

    ASSERT_ERROR(ensure_project_for_task(db, "p3", "nope", "c", "j"), "Task not found: nope");
    EXPECT_EQ(listed_ids(), "p1 ");
}

TEST_F(ProjectQueries, LookupByTaskTakesTheNewest)
{
    sql("INSERT INTO projects VALUES ('older', 't', 'a', 'a', '/p', NULL, '/w', NULL, NULL, "
        "'2024-02-01T00:00:00+00:00', '2024-03-01T00:00:00+00:00');"
        "INSERT INTO projects VALUES ('newer', 't', 'a', 'a', '/p', NULL, '/w', NULL, NULL, "
        "'2024-02-02T00:00:00+00:00', '2024-02-02T00:00:00+00:00');");
    EXPECT_EQ(fetch_project_for_task(db, "t").value()->id, "newer");
    EXPECT_FALSE(fetch_project_for_task(db, "none").value().has_value());
}

TEST_F(ProjectQueries, ListFollowsTheLastUpdate)
{
    sql("INSERT INTO projects VALUES ('a', NULL, 'a', 'a', '/p', NULL, '/w', NULL, NULL, "
        "'2024-02-01T00:00:00+00:00', '2024-03-01T00:00:00+00:00');"
        "INSERT INTO projects VALUES ('b', NULL, 'b', 'b', '/p', NULL, '/w', NULL, NULL, "
        "'2024-02-01T00:00:00+00:00', '2024-03-02T00:00:00+00:00');");
    EXPECT_EQ(listed_ids(), "b a ");
    ASSERT_OK(touch_project(db, "a"));
    EXPECT_EQ(listed_ids(), "a b ");
    ASSERT_OK(set_project_source_image(db, "b", "/new/cover.png"));
    EXPECT_EQ(listed_ids(), "b a ");
    EXPECT_EQ(fetch_project(db, "b").value()->source_image_path, "/new/cover.png");
    EXPECT_EQ(fetch_projects(db, 1).value().size(), 1u);

    ASSERT_OK(touch_project(db, "nope"));
    ASSERT_OK(set_project_source_image(db, "nope", "/x"));
    EXPECT_EQ(listed_ids(), "b a ");
}

TEST_F(ProjectQueries, DeleteRemovesTheProjectAndItsTask)
{
    testing::add_task_row(db, "running", "running", "2024-01-02T00:00:00+00:00");
    testing::add_task_row(db, "gone", "failed", "2024-01-02T00:00:00+00:00");
    ASSERT_OK(ensure_project_for_task(db, "with-task", "running", "c", "j"));
    ASSERT_OK(ensure_project_for_task(db, "orphan", "gone", "c", "j"));
    ASSERT_OK(delete_task(db, "gone"));

    auto const folder = delete_project_rows(db, "with-task");
    ASSERT_OK(folder);
    EXPECT_EQ(folder.value(), "/data/tasks/running");
    EXPECT_FALSE(fetch_project(db, "with-task").value().has_value());
    EXPECT_FALSE(fetch_task(db, "running").value().has_value()) << "the task goes whatever its status";

    EXPECT_EQ(delete_project_rows(db, "orphan").value(), "/data/tasks/gone");
    EXPECT_TRUE(fetch_task(db, "t").value().has_value());
    ASSERT_ERROR(delete_project_rows(db, "orphan"), "Project not found: orphan");
}

} // namespace
} // namespace qv
