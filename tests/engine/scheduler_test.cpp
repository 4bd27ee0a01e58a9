/*
 * Drives schedule_queued_tasks against a fresh engine state in each test and checks the jobs
 * handed to the launcher together with the task rows the pass leaves behind. The limit and the
 * rows must be in the database before the pass runs, because the pass works from what is stored
 * there. The launcher is a plain callback, so a test can record a job, accept it or refuse it
 * without running a worker. Since an accepted job does no work here, its task keeps its slot until
 * the test ends.
 */
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>

#include "db/task_queries.h"
#include "db/task_transitions.h"
#include "engine/scheduler.h"
#include "engine_test_support.h"
#include "support/result_assertions.h"

using namespace qv;
using namespace qv::testing;

namespace {

// Records the jobs a pass would start instead of starting worker threads.
struct RecordedLaunches {
    // Guards jobs while passes on several threads call the launcher. The tests read jobs without
    // it only after those passes have returned or been joined.
    std::mutex mutex;
    std::vector<TaskJob> jobs;

    // The returned callback holds a pointer to this object, which must therefore outlive every
    // pass using it. Its success result tells the pass that the worker started, so the task stays
    // claimed.
    WorkerLauncher launcher()
    {
        return [this](TaskJob job) -> Result<void> {
            std::lock_guard guard(mutex);
            jobs.push_back(std::move(job));
            return {};
        };
    }
};

// Puts a task into a stage that occupies a slot. ASSERT_OK needs a void function and leaves only
// this helper on failure, not the calling test. The database guard ends with the helper, before a
// pass needs the lock.
void make_active(AppState& state, std::string const& id)
{
    auto db = state.db->lock();
    ASSERT_OK(db);
    ASSERT_OK(set_task_progress(*db.value(), id, TaskStatus::Translate, 50, "working"));
}

// Creation times one second apart, oldest first, so claim order does not depend on the clock.
void age_tasks(AppState& state, std::vector<std::string> const& ids_oldest_first)
{
    // Starting at 10 keeps the seconds at two digits, so the stored texts sort like the times:
    // index 0 gives 00:00:10 and index 3 gives 00:00:13. Beyond 50 ids the seconds would pass 59.
    for (std::size_t i = 0; i < ids_oldest_first.size(); ++i)
        execute_sql(state, "UPDATE translation_tasks SET created_at = '2024-01-01T00:00:" + std::to_string(10 + i)
                + "+00:00' WHERE id = '" + ids_oldest_first[i] + "'");
}

} // namespace

TEST(SchedulingPass, UnusableLimitsCountAsFive)
{
    // "<missing>" is a marker of this test for a deleted row, not a stored value.
    for (std::string const stored : { "0", "-3", "abc", "<missing>" }) {
        auto engine = make_engine_state();
        if (stored == "<missing>")
            execute_sql(engine->state, "DELETE FROM app_config WHERE key = 'max_concurrent_tasks'");
        else
            set_task_limit(engine->state, stored);
        // Seven waiting tasks exceed the expected five, so the count shows the limit at work and
        // not a lack of tasks.
        for (int i = 0; i < 7; ++i)
            add_local_task(*engine);

        RecordedLaunches launches;
        schedule_queued_tasks(engine->state.queue, launches.launcher());
        EXPECT_EQ(launches.jobs.size(), 5u) << "stored limit " << stored;
    }
}

TEST(SchedulingPass, ClaimsTheOldestWaitingTasksUpToTheLimit)
{
    auto engine = make_engine_state();
    auto& state = engine->state;
    set_task_limit(state, "2");
    auto const active = add_local_task(*engine);
    make_active(state, active);
    auto const first_queued = add_local_task(*engine);
    auto const older_pending = add_local_task(*engine);
    auto const last_queued = add_local_task(*engine);
    // older_pending was inserted after first_queued but gets the earlier time, so claiming in
    // insertion order would pick the wrong task.
    age_tasks(state, { active, older_pending, first_queued, last_queued });
    // A pending row competes with queued ones on equal terms, by age.
    execute_sql(state, "UPDATE translation_tasks SET status = 'pending' WHERE id = '" + older_pending + "'");

    RecordedLaunches launches;
    schedule_queued_tasks(state.queue, launches.launcher());

    // The limit of 2 minus one active task leaves one free slot.
    ASSERT_EQ(launches.jobs.size(), 1u);
    auto const& job = launches.jobs[0];
    EXPECT_EQ(job.task_id, older_pending);
    auto const claimed = read_task(state, older_pending);
    EXPECT_EQ(claimed.status, TaskStatus::Running);
    EXPECT_EQ(claimed.progress, 0);
    EXPECT_EQ(claimed.stage_message, "Queued");
    EXPECT_EQ(job.work_dir, claimed.work_dir);
    EXPECT_EQ(job.source_path, claimed.source_path);
    EXPECT_EQ(job.file_name, "page.png");
    EXPECT_EQ(job.source_lang, "ja");
    EXPECT_EQ(job.target_lang, "zh-CN");
    EXPECT_FALSE(job.cloud);
    // The job carries the same queue and database as the state, which lets a worker report its end
    // and run the next pass.
    EXPECT_EQ(job.queue, state.queue);
    EXPECT_EQ(job.db, state.db);
    EXPECT_EQ(read_task(state, first_queued).status, TaskStatus::Queued);
    EXPECT_EQ(read_task(state, last_queued).status, TaskStatus::Queued);
    EXPECT_EQ(read_task(state, active).status, TaskStatus::Translate);

    // A lowered limit below the active count claims nothing and leaves running tasks alone.
    set_task_limit(state, "1");
    // Two tasks are now active against a limit of 1. The free count must stop at zero: 1 - 2 in
    // unsigned arithmetic would become a huge number of slots. The list still holds the job of the
    // first pass, so a size of 1 means no new launch.
    schedule_queued_tasks(state.queue, launches.launcher());
    EXPECT_EQ(launches.jobs.size(), 1u);
    EXPECT_EQ(read_task(state, active).status, TaskStatus::Translate);
}

TEST(SchedulingPass, OnlyTheExactEngineWordCloudGetsCloudParameters)
{
    struct Case {
        std::string engine_mode;
        bool cloud;
    };
    for (auto const& [engine_mode, cloud] : { Case { "cloud", true }, Case { "Cloud", false }, Case { " cloud", false },
             Case { "local", false } }) {
        auto engine = make_engine_state();
        auto const id = add_local_task(*engine);
        // NULL columns read as the empty token, the empty model and ignore-product true.
        execute_sql(engine->state, "UPDATE translation_tasks SET engine_mode = '" + engine_mode
                + "', cloud_access_token = NULL, model_key = NULL, ignore_product = NULL WHERE id = '" + id + "'");

        RecordedLaunches launches;
        schedule_queued_tasks(engine->state.queue, launches.launcher());
        ASSERT_EQ(launches.jobs.size(), 1u);
        // Must be an ASSERT, because the checks below dereference cloud.
        ASSERT_EQ(launches.jobs[0].cloud.has_value(), cloud) << engine_mode;
        if (cloud) {
            EXPECT_EQ(launches.jobs[0].cloud->access_token, "");
            EXPECT_EQ(launches.jobs[0].cloud->model_key, "");
            EXPECT_TRUE(launches.jobs[0].cloud->ignore_product);
            EXPECT_EQ(launches.jobs[0].cloud->source_lang, "ja");
            EXPECT_EQ(launches.jobs[0].cloud->target_lang, "zh-CN");
        }
    }
}

TEST(SchedulingPass, PassesFromManyThreadsNeverExceedTheFreeSlots)
{
    auto engine = make_engine_state();
    set_task_limit(engine->state, "3");
    for (int i = 0; i < 20; ++i)
        add_local_task(*engine);

    RecordedLaunches launches;
    std::vector<std::thread> passes;
    // Eight passes with three free slots each could claim far more than three tasks if counting
    // and claiming were not one step under a shared lock.
    for (int i = 0; i < 8; ++i)
        passes.emplace_back([&] { schedule_queued_tasks(engine->state.queue, launches.launcher()); });
    for (auto& pass : passes)
        pass.join();

    EXPECT_EQ(launches.jobs.size(), 3u);
    // Three launches could still include one task claimed twice; the set rules that out.
    std::set<std::string> distinct;
    for (auto const& job : launches.jobs)
        distinct.insert(job.task_id);
    EXPECT_EQ(distinct.size(), 3u);
}

TEST(SchedulingPass, ATaskWhoseWorkerCannotStartFailsAndFreesItsSlot)
{
    auto engine = make_engine_state();
    auto& state = engine->state;
    set_task_limit(state, "2");
    auto const unlucky = add_local_task(*engine);
    auto const lucky = add_local_task(*engine);
    auto const waiting = add_local_task(*engine);
    age_tasks(state, { unlucky, lucky, waiting });

    std::vector<std::string> started;
    // The refused task is the older of the two claimed, so this also shows that the pass goes on
    // to the next job after a failed start.
    schedule_queued_tasks(state.queue, [&](TaskJob job) -> Result<void> {
        if (job.task_id == unlucky)
            return error("Failed to start task worker: Resource temporarily unavailable (os error 11)");
        started.push_back(job.task_id);
        return {};
    });

    // waiting is not started yet: a slot freed by a failed start is not refilled within the same
    // pass.
    EXPECT_EQ(started, std::vector<std::string> { lucky });
    auto const failed = read_task(state, unlucky);
    EXPECT_EQ(failed.status, TaskStatus::Failed);
    EXPECT_EQ(failed.error_message, "Failed to start task worker: Resource temporarily unavailable (os error 11)");

    // The freed slot goes to the next waiting task on the next pass.
    schedule_queued_tasks(state.queue, [&](TaskJob job) -> Result<void> {
        started.push_back(job.task_id);
        return {};
    });
    EXPECT_EQ(started, (std::vector<std::string> { lucky, waiting }));
}

TEST(SchedulingPass, APoisonedScheduleLockDoesNothing)
{
    auto engine = make_engine_state();
    add_local_task(*engine);
    // The waiting task would be launched if the lock were usable, so the empty list below comes
    // from the poisoned lock alone.
    engine->state.queue->schedule_lock.mark_poisoned();
    RecordedLaunches launches;
    schedule_queued_tasks(engine->state.queue, launches.launcher());
    EXPECT_TRUE(launches.jobs.empty());
}
