#include <gtest/gtest.h>

#include "db/project_queries.h"
#include "engine/local_services.h"
#include "engine/scheduler.h"
#include "engine_test_support.h"
#include "support/result_assertions.h"

using namespace qv;
using namespace qv::testing;
namespace fs = std::filesystem;

TEST(EndToEnd, AQueuedLocalTaskRunsToCompletedWithItsProjectAndCover)
{
    auto engine = make_engine_state();
    auto& state = engine->state;
    state.services->ocr_port = free_port();
    state.services->inpaint_port = free_port();
    fs::remove(engine_data_dir() / "service-ocr.json");
    fs::remove(engine_data_dir() / "service-inpaint.json");
    state.services->warming = true;
    run_engine_warmup(state.services);
    ASSERT_TRUE(get_engine_warmup_status(*state.services).ready);

    auto const id = add_local_task(*engine);
    schedule_queued_tasks(state.queue);
    bool const completed = eventually([&] {
        auto const task = read_task(state, id);
        return task.status == TaskStatus::Completed || task.status == TaskStatus::Failed;
    });
    stop_python_services(*state.services);
    ASSERT_TRUE(completed);

    auto const task = read_task(state, id);
    fs::path const work_dir = task.work_dir;
    EXPECT_EQ(task.status, TaskStatus::Completed) << task.error_message.value_or("");
    EXPECT_EQ(task.progress, 100);
    EXPECT_EQ(task.inpainted_path, (work_dir / "inpainted.png").string());
    EXPECT_EQ(task.project_json_path, (work_dir / "project.json").string());
    EXPECT_EQ(read_file(work_dir / "cover.png"), "RENDERED page.png");

    {
        auto db = state.db->lock();
        ASSERT_OK(db);
        auto project = fetch_project_for_task(*db.value(), id);
        ASSERT_OK(project);
        ASSERT_TRUE(project.value());
        EXPECT_EQ(project.value()->project_json_path, (work_dir / "project.json").string());
        EXPECT_EQ(project.value()->source_image_path, (work_dir / "cover.png").string());
    }
    // The runner gives up its registration once the completion it started has returned.
    EXPECT_TRUE(eventually([&] {
        auto slots = state.processes->slots.lock();
        return slots.ok() && slots.value()->empty();
    }));
}
