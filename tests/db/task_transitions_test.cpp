#include <gtest/gtest.h>

#include "db/project_queries.h"
#include "db/task_queries.h"
#include "db/task_transitions.h"
#include "store_test_support.h"
#include "support/result_assertions.h"

#include <fmt/format.h>

namespace qv {
namespace {

constexpr std::string_view created = "2024-01-01T00:00:00+00:00";

class TaskTransitions : public testing::StoreTest {
protected:
    void add(std::string_view id, std::string_view status) { testing::add_task_row(db, id, status, created); }
    TranslationTask task(std::string_view id) { return fetch_task(db, id).value().value(); }
    void set(std::string_view id, std::string_view assignments)
    {
        sql(fmt::format("UPDATE translation_tasks SET {} WHERE id = '{}'", assignments, id));
    }
};

TEST_F(TaskTransitions, PauseStoresTheStageToResumeFrom)
{
    std::pair<std::string_view, std::string_view> const cases[] = {
        {"queued", "ocr"},
        {"pending", "ocr"},
        {"running", "ocr"},
        {"ocr", "ocr"},
        {"mask", "mask"},
        {"inpaint", "mask"},
        {"translate", "translate"},
        {"layout", "layout"},
        {"Unknown", "ocr"},
    };
    for (auto const& [status, stage] : cases) {
        SCOPED_TRACE(status);
        add(status, status);
        auto const paused = pause_task(db, status);
        ASSERT_OK(paused);
        EXPECT_EQ(paused.value(), stage);
        auto const after = task(status);
        EXPECT_EQ(after.status, TaskStatus::Paused);
        EXPECT_EQ(after.stage_message, stage);
        EXPECT_EQ(after.progress, 40);
        EXPECT_NE(after.updated_at, created);
    }
}

TEST_F(TaskTransitions, RefusalsWriteNothing)
{
    add("completed", "completed");
    add("failed", "failed");
    add("paused", "paused");
    add("running", "running");
    add("ocr", "ocr");
    struct Case {
        char const* name;
        Result<void> outcome;
        std::string_view error;
    };
    auto as_void = [](auto result) -> Result<void> {
        if (!result.ok())
            return result.release_error();
        return {};
    };
    Case const cases[] = {
        {"pause completed", as_void(pause_task(db, "completed")), "只能暂停排队中或执行中的任务"},
        {"pause failed", as_void(pause_task(db, "failed")), "只能暂停排队中或执行中的任务"},
        {"resume failed", resume_task(db, "failed"), "只能继续已暂停的任务"},
        {"resume running", resume_task(db, "running"), "只能继续已暂停的任务"},
        {"retry paused", as_void(retry_task(db, "paused")), "只能重试失败的任务"},
        {"retry completed", as_void(retry_task(db, "completed")), "只能重试失败的任务"},
        {"delete running", delete_task(db, "running"), "执行中的任务无法删除，请先暂停"},
        {"delete ocr", delete_task(db, "ocr"), "执行中的任务无法删除，请先暂停"},
        {"pause missing", as_void(pause_task(db, "nope")), "Task not found: nope"},
        {"resume missing", resume_task(db, "nope"), "Task not found: nope"},
        {"retry missing", as_void(retry_task(db, "nope")), "Task not found: nope"},
        {"requeue missing", as_void(requeue_failed_task(db, "nope")), "Task not found: nope"},
        {"delete missing", delete_task(db, "nope"), "Task not found: nope"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_ERROR(c.outcome, std::string(c.error));
    }
    EXPECT_EQ(text("SELECT group_concat(status || updated_at, ',') FROM translation_tasks"),
        fmt::format("completed{0},failed{0},paused{0},running{0},ocr{0}", created));
}

TEST_F(TaskTransitions, PausedTaskStandsAgainstLateProgressAndFailure)
{
    add("t", "inpaint");
    set("t", "error_message = 'old failure'");
    ASSERT_EQ(pause_task(db, "t").value(), "mask");
    auto const paused = task("t");

    ASSERT_OK(set_task_progress(db, "t", TaskStatus::Layout, 90, "Layout"));
    ASSERT_OK(mark_task_failed(db, "t", "late failure"));
    EXPECT_EQ(task("t"), paused);

    // Pausing again returns the stored stage without touching the row.
    EXPECT_EQ(pause_task(db, "t").value(), "mask");
    EXPECT_EQ(task("t"), paused);

    ASSERT_OK(resume_task(db, "t"));
    auto const resumed = task("t");
    EXPECT_EQ(resumed.status, TaskStatus::Queued);
    EXPECT_FALSE(resumed.error_message.has_value());
    EXPECT_EQ(resumed.progress, 40);
    EXPECT_EQ(resumed.stage_message, "mask");
}

TEST_F(TaskTransitions, ProgressFailureAndCompletionWrites)
{
    add("t", "running");
    ASSERT_OK(set_task_progress(db, "t", TaskStatus::Translate, 70, "Translating"));
    auto current = task("t");
    EXPECT_EQ(current.status, TaskStatus::Translate);
    EXPECT_EQ(current.progress, 70);
    EXPECT_EQ(current.stage_message, "Translating");

    ASSERT_OK(mark_task_completed(db, "t", "/d/t/inpainted.png", "/d/t/project.json"));
    current = task("t");
    EXPECT_EQ(current.status, TaskStatus::Completed);
    EXPECT_EQ(current.progress, 100);
    EXPECT_EQ(current.stage_message, "");
    EXPECT_EQ(current.inpainted_path, "/d/t/inpainted.png");
    EXPECT_EQ(current.project_json_path, "/d/t/project.json");

    // Only a paused task is spared a failure, a completed one is not.
    ASSERT_OK(mark_task_failed(db, "t", "export crashed"));
    current = task("t");
    EXPECT_EQ(current.status, TaskStatus::Failed);
    EXPECT_EQ(current.error_message, "export crashed");
    EXPECT_EQ(current.progress, 100);

    ASSERT_OK(set_task_cloud_task_id(db, "t", "cloud-9"));
    ASSERT_OK(set_task_output_path(db, "t", "/out/a.png"));
    ASSERT_OK(mark_task_paused(db, "t", "translate"));
    current = task("t");
    EXPECT_EQ(current.cloud_task_id, "cloud-9");
    EXPECT_EQ(current.output_path, "/out/a.png");
    EXPECT_EQ(current.status, TaskStatus::Paused);
    EXPECT_EQ(current.stage_message, "translate");
}

TEST_F(TaskTransitions, WritesForAMissingTaskSucceedWithoutEffect)
{
    ASSERT_OK(set_task_progress(db, "nope", TaskStatus::Ocr, 10, "OCR"));
    ASSERT_OK(mark_task_failed(db, "nope", "x"));
    ASSERT_OK(mark_task_paused(db, "nope", "ocr"));
    ASSERT_OK(mark_task_completed(db, "nope", "a", "b"));
    ASSERT_OK(set_task_cloud_task_id(db, "nope", "c"));
    ASSERT_OK(set_task_output_path(db, "nope", "o"));
    EXPECT_EQ(text("SELECT CAST(COUNT(*) AS TEXT) FROM translation_tasks"), "0");
}

TEST_F(TaskTransitions, RetryRequeuesAFailedTaskAndReturnsItsFolder)
{
    add("t", "failed");
    set("t", "error_message = 'boom', progress = 55");
    auto const folder = retry_task(db, "t");
    ASSERT_OK(folder);
    EXPECT_EQ(folder.value(), "/data/tasks/t");
    auto const requeued = task("t");
    EXPECT_EQ(requeued.status, TaskStatus::Queued);
    EXPECT_EQ(requeued.progress, 0);
    EXPECT_EQ(requeued.stage_message, "");
    EXPECT_FALSE(requeued.error_message.has_value());
}

TEST_F(TaskTransitions, DeleteKeepsTheTasksProjectsUnlinked)
{
    add("t", "completed");
    add("other", "queued");
    ASSERT_OK(ensure_project_for_task(db, "p", "t", "/d/t/cover.png", "/d/t/project.json"));
    auto const project_before = fetch_project(db, "p").value().value();

    ASSERT_OK(delete_task(db, "t"));
    ASSERT_OK(delete_task(db, "other"));
    EXPECT_FALSE(fetch_task(db, "t").value().has_value());
    auto const project = fetch_project(db, "p").value().value();
    EXPECT_FALSE(project.task_id.has_value());
    EXPECT_NE(project.updated_at, project_before.updated_at);
    EXPECT_EQ(project.work_dir, project_before.work_dir);
}

TEST_F(TaskTransitions, FailedDeleteLeavesTheProjectsUnlinked)
{
    add("t", "failed");
    ASSERT_OK(ensure_project_for_task(db, "p", "t", "/c.png", "/p.json"));
    sql("CREATE TRIGGER refuse BEFORE DELETE ON translation_tasks BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ASSERT_ERROR(delete_task(db, "t"), "refused");
    EXPECT_TRUE(fetch_task(db, "t").value().has_value());
    EXPECT_FALSE(fetch_project(db, "p").value()->task_id.has_value());
}

} // namespace
} // namespace qv
