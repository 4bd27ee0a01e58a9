#include <gtest/gtest.h>

#include "db/task_queries.h"
#include "engine/interrupted_tasks.h"
#include "engine/work_folder.h"
#include "engine_test_support.h"
#include "support/result_assertions.h"

namespace qv {
namespace {

using namespace qv::testing;

TEST(InterruptedTasks, ActiveTasksOfAnEarlierRunArePausedAtTheirStage)
{
    auto engine = make_engine_state();
    auto& state = engine->state;
    struct Case {
        std::string status;
        std::string expected_status;
        std::optional<std::string> marker;
    };
    Case const cases[] = {
        { "running", "paused", "ocr" },
        { "translate", "paused", "translate" },
        { "layout", "paused", "layout" },
        { "queued", "queued", std::nullopt },
        { "completed", "completed", std::nullopt },
        { "failed", "failed", std::nullopt },
    };
    std::vector<std::string> ids;
    for (auto const& c : cases) {
        ids.push_back(add_local_task(*engine));
        execute_sql(state, "UPDATE translation_tasks SET status = '" + c.status + "' WHERE id = '" + ids.back() + "'");
    }
    ASSERT_OK(pause_interrupted_tasks(state.db));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].status);
        EXPECT_EQ(task_status_word(read_task(state, ids[i]).status), cases[i].expected_status);
        EXPECT_EQ(read_resume_marker(work_dir_of(state, ids[i])), cases[i].marker);
    }
    auto db = state.db->lock();
    ASSERT_OK(db);
    EXPECT_EQ(count_active_tasks(*db.value()).value(), 0);
}

} // namespace
} // namespace qv
