/*
 * Runs run_task_worker directly on the test's thread with a job claimed by a real scheduling pass,
 * so the stored result can be read as soon as it returns. A local job needs both services ready
 * and then starts the pipeline process, which is scripted through a scenario in the work folder. A
 * cloud job needs a token and then calls the installed runner. Since the job is filled in at claim
 * time, task columns must be set before claim_job.
 */
#include <gtest/gtest.h>

#include "db/task_queries.h"
#include "engine/cloud_flow_hook.h"
#include "engine/scheduler.h"
#include "engine/task_worker.h"
#include "engine/work_folder.h"
#include "engine_test_support.h"
#include "support/result_assertions.h"

using namespace qv;
using namespace qv::testing;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Claims the task as a scheduling pass would and returns its job, without starting a thread.
TaskJob claim_job(AppState& state)
{
    // Keeps the last job if a pass launches several, and the earlier ones would stay claimed
    // without a worker. Callers therefore leave one waiting task or set the limit to 1.
    std::optional<TaskJob> claimed;
    schedule_queued_tasks(state.queue, [&](TaskJob job) -> Result<void> {
        claimed = std::move(job);
        return {};
    });
    EXPECT_TRUE(claimed);
    return std::move(*claimed);
}

// ignore_product is stored as 0 because NULL reads as true; the false expected later can then come
// only from this column.
void set_cloud(AppState& state, std::string const& id, std::string const& token)
{
    execute_sql(state, "UPDATE translation_tasks SET engine_mode = 'cloud', model_key = 'm1', ignore_product = 0, "
                       "cloud_access_token = '" + token + "' WHERE id = '" + id + "'");
}

// The runner is installed for the whole process, not for one engine. Removing it at scope end
// matters because the callback may refer to locals of the test that are gone afterwards.
struct CloudRunnerInstalled {
    explicit CloudRunnerInstalled(CloudTranslationRunner runner) { install_cloud_translation_runner(std::move(runner)); }
    ~CloudRunnerInstalled() { install_cloud_translation_runner(nullptr); }
};

} // namespace

TEST(TaskWorker, LocalTaskFailsAtOnceUnlessBothServicesAreReady)
{
    // One ready service is not enough, in either combination.
    for (auto const& [ocr, inpaint] : { std::pair { false, false }, std::pair { true, false }, std::pair { false, true } }) {
        auto engine = make_engine_state();
        auto& state = engine->state;
        auto const id = add_local_task(*engine);
        // Leaves both markers, so the test can see whether a run that fails early touches them.
        write_pause_markers(work_dir_of(state, id), "mask").release_value();
        state.services->ocr_ready = ocr;
        state.services->inpaint_ready = inpaint;

        run_task_worker(claim_job(state));

        auto const task = read_task(state, id);
        EXPECT_EQ(task.status, TaskStatus::Failed);
        EXPECT_EQ(task.error_message, std::string(engine_not_ready_text));
        // Nothing was started, so the markers stay for the next run.
        EXPECT_TRUE(fs::exists(task.work_dir + "/.paused"));
        EXPECT_EQ(read_resume_marker(task.work_dir), "mask");
    }
}

TEST(TaskWorker, LocalRunStartsFromTheResumeMarkerAndClearsThePauseMarker)
{
    auto engine = make_engine_state();
    auto& state = engine->state;
    state.services->ocr_ready = true;
    state.services->inpaint_ready = true;
    auto const id = add_local_task(*engine);
    fs::path const work_dir = work_dir_of(state, id);
    // The spaces and the line ending must be trimmed, or the stage argument checked below would
    // not be exactly "translate".
    write_file(work_dir / ".resume_from", "  translate\r\n");
    write_file(work_dir / ".paused", "");
    // The scripted process records its arguments in invocation.json, reports one error text and
    // exits with 1.
    write_pipeline_scenario(work_dir, { { "record", true }, { "steps", { { { "err", "stopped here" } } } }, { "exit", 1 } });

    run_task_worker(claim_job(state));

    auto const invocation = json::parse(read_file(work_dir / "invocation.json"));
    auto const& argv = invocation["argv"];
    // The resume flag and its stage are the last two of the ten arguments, at indexes 8 and 9.
    ASSERT_EQ(argv.size(), 10u);
    EXPECT_EQ(argv[8], "--resume-from-stage");
    EXPECT_EQ(argv[9], "translate");
    // A run that really starts drops the pause marker but keeps the resume marker when it fails,
    // so a later run can start from the same stage.
    EXPECT_FALSE(fs::exists(work_dir / ".paused"));
    EXPECT_TRUE(fs::exists(work_dir / ".resume_from"));
    auto const task = read_task(state, id);
    EXPECT_EQ(task.status, TaskStatus::Failed);
    // The text reported by the process becomes the stored error, not its exit code.
    EXPECT_EQ(task.error_message, "stopped here");
}

TEST(TaskWorker, CloudTaskNeedsATokenAndRunsTheInstalledCloudFlow)
{
    // Declared before the installed runner, which refers to both variables: locals are destroyed
    // in reverse order, so the runner is removed first.
    std::vector<CloudTranslationRequest> requests;
    std::string outcome = "积分余额不足。";
    CloudRunnerInstalled installed([&](CloudTranslationRequest const& request) -> Result<void> {
        // Copied, because the request is inspected after the worker has returned.
        requests.push_back(request);
        if (outcome.empty())
            return {};
        return error(outcome);
    });

    struct Case {
        std::string token;
        std::string flow_outcome;
        std::optional<std::string> stored_error;
        bool flow_called;
    };
    for (auto const& [token, flow_outcome, stored_error, flow_called] : {
             // A token of blanks only counts as missing, and the flow is not called.
             Case { "   ", "", std::string(missing_cloud_token_text), false },
             Case { "token-1", "积分余额不足。", "积分余额不足。", true },
             // An error that merely contains the pause sentinel is a real failure.
             Case { "token-1", "x __pipeline_paused__", "x __pipeline_paused__", true },
             Case { "token-1", "", std::nullopt, true },
         }) {
        // The same runner serves all rounds, so requests of the previous case would be counted
        // again without this.
        requests.clear();
        outcome = flow_outcome;
        auto engine = make_engine_state();
        auto& state = engine->state;
        auto const id = add_local_task(*engine);
        set_cloud(state, id, token);

        run_task_worker(claim_job(state));

        auto const task = read_task(state, id);
        EXPECT_EQ(task.error_message, stored_error) << token << flow_outcome;
        ASSERT_EQ(requests.size(), flow_called ? 1u : 0u);
        if (flow_called) {
            auto const& request = requests[0];
            EXPECT_EQ(request.task_id, id);
            EXPECT_EQ(request.db, state.db);
            EXPECT_EQ(request.work_dir, task.work_dir);
            EXPECT_EQ(request.source_path, task.source_path);
            EXPECT_EQ(request.file_name, "page.png");
            EXPECT_EQ(request.params.access_token, "token-1");
            EXPECT_EQ(request.params.model_key, "m1");
            EXPECT_FALSE(request.params.ignore_product);
        }
    }
}

TEST(TaskWorker, TheSentinelStoresNothing)
{
    CloudRunnerInstalled installed([](CloudTranslationRequest const&) -> Result<void> {
        // Only an error equal to the whole sentinel means a pause. The worker then leaves the row
        // alone, so it keeps the Running status set by the claim.
        return error(std::string(pipeline_paused_sentinel));
    });
    auto engine = make_engine_state();
    auto const id = add_local_task(*engine);
    set_cloud(engine->state, id, "token");
    run_task_worker(claim_job(engine->state));
    auto const task = read_task(engine->state, id);
    EXPECT_EQ(task.status, TaskStatus::Running);
    EXPECT_FALSE(task.error_message);
}

TEST(TaskWorker, EveryEndingRunsOnePassSoTheNextTaskStarts)
{
    auto engine = make_engine_state();
    auto& state = engine->state;
    // With one slot the second task cannot start until the first worker ends and frees it.
    set_task_limit(state, "1");
    auto const first = add_local_task(*engine);
    auto const second = add_local_task(*engine);
    auto job = claim_job(state);
    ASSERT_EQ(job.task_id, first);
    EXPECT_EQ(read_task(state, second).status, TaskStatus::Queued);

    // Neither service is made ready here, so the first task ends quickly in failure; that ending
    // has to trigger a pass too, not only a success.
    run_task_worker(std::move(job));

    // The worker's own pass started the second task's worker, which fails the same way.
    EXPECT_TRUE(eventually([&] { return read_task(state, second).status == TaskStatus::Failed; }));
    EXPECT_EQ(read_task(state, second).error_message, std::string(engine_not_ready_text));
}
