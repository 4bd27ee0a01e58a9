#include "commands/bodies/task_commands.h"

#include "db/status_filter.h"
#include "db/task_queries.h"
#include "db/task_transitions.h"
#include "engine/process_registry.h"
#include "engine/scheduler.h"
#include "engine/work_folder.h"

namespace qv::bodies {

namespace {

constexpr std::int32_t default_list_limit = 50;

// Each single-task operation in two steps: its change in the store, made under the database lock,
// then the work on its folder and process, made with no lock held.
struct Changed {
    std::string task_id;
    std::string work_dir;
    std::string resume_stage; // of a pause
};

Result<Changed> pause_in_store(Database& db, std::string const& task_id)
{
    auto task = TRY(fetch_task(db, task_id));
    if (!task)
        return error(task_not_found_text(task_id));
    auto stage = TRY(pause_task(db, task_id));
    return Changed {task_id, std::move(task->work_dir), std::move(stage)};
}

Result<void> pause_on_disk(AppState& state, Changed const& task)
{
    TRY(write_pause_markers(task.work_dir, task.resume_stage));
    (void)kill_pipeline_process(*state.processes, task.task_id);
    return {};
}

Result<Changed> resume_in_store(Database& db, std::string const& task_id)
{
    auto task = TRY(fetch_task(db, task_id));
    if (!task)
        return error(task_not_found_text(task_id));
    TRY(resume_task(db, task_id));
    return Changed {task_id, std::move(task->work_dir), {}};
}

Result<void> resume_on_disk(AppState&, Changed const& task)
{
    // The resume stage marker stays for the worker that runs the task next.
    clear_pause_marker(task.work_dir);
    return {};
}

Result<Changed> retry_in_store(Database& db, std::string const& task_id)
{
    // Outside the braces: leaving a half-built aggregate from inside them would leak its first member.
    auto work_dir = TRY(retry_task(db, task_id));
    return Changed {task_id, std::move(work_dir), {}};
}

Result<void> retry_on_disk(AppState&, Changed const& task)
{
    clear_pause_marker(task.work_dir);
    clear_resume_marker(task.work_dir);
    clear_task_outputs(task.work_dir);
    return {};
}

struct Action {
    bool (*fits)(TaskStatus);
    Result<Changed> (*in_store)(Database&, std::string const&);
    Result<void> (*on_disk)(AppState&, Changed const&);
};

bool fits_pause(TaskStatus status)
{
    return status == TaskStatus::Queued || status == TaskStatus::Pending || is_active_status(status);
}
bool fits_resume(TaskStatus status) { return status == TaskStatus::Paused; }
bool fits_retry(TaskStatus status) { return status == TaskStatus::Failed; }

constexpr Action pause_action {fits_pause, pause_in_store, pause_on_disk};
constexpr Action resume_action {fits_resume, resume_in_store, resume_on_disk};
constexpr Action retry_action {fits_retry, retry_in_store, retry_on_disk};

std::optional<std::string_view> filter_word(std::optional<std::string> const& status_filter)
{
    if (!status_filter)
        return std::nullopt;
    return std::string_view(*status_filter);
}

Result<void> run_single(AppState& state, Action const& action, std::string const& task_id)
{
    Changed changed;
    {
        auto db = TRY(state.db->lock());
        changed = TRY(action.in_store(*db, task_id));
    }
    TRY(action.on_disk(state, changed));
    schedule_queued_tasks(state.queue);
    return {};
}

// Every selected task's change goes into the store in one commit, then each task's folder work
// follows; a task whose operation fails is skipped and not counted.
Result<std::int32_t> run_bulk(AppState& state, std::optional<std::string> const& status_filter, Action const& action)
{
    std::int32_t count = 0;
    {
        // No pass may start one of these tasks before its folder is in order (a retried task's old
        // outputs gone). A poisoned schedule lock stops every pass anyway.
        auto const no_pass_meanwhile = state.queue->schedule_lock.lock();
        std::vector<Changed> changed;
        {
            auto db = TRY(state.db->lock());
            auto const tasks = TRY(fetch_tasks(*db, batch_task_limit));
            changed = TRY(db->committed_together([&]() -> Result<std::vector<Changed>> {
                std::vector<Changed> done;
                for (auto const& task : tasks) {
                    if (!status_matches_filter(task.status, filter_word(status_filter)) || !action.fits(task.status))
                        continue;
                    if (auto one = action.in_store(*db, task.id); one.ok())
                        done.push_back(one.release_value());
                }
                return done;
            }));
        }
        for (auto const& task : changed) {
            if (action.on_disk(state, task).ok())
                ++count;
        }
    }
    schedule_queued_tasks(state.queue);
    return count;
}

} // namespace

Result<std::optional<TranslationTask>> get_translation_task(AppState& state, std::string const& task_id)
{
    auto db = TRY(state.db->lock());
    return fetch_task(*db, task_id);
}

Result<JsonAnswer> list_translation_tasks(AppState& state, std::optional<std::int32_t> limit)
{
    JsonAnswer answer;
    auto db = TRY(state.db->lock());
    TRY(append_newest_tasks_json(*db, limit.value_or(default_list_limit), answer.text()));
    return answer;
}

Result<void> pause_translation_task(AppState& state, std::string const& task_id)
{
    return run_single(state, pause_action, task_id);
}

Result<void> resume_translation_task(AppState& state, std::string const& task_id)
{
    return run_single(state, resume_action, task_id);
}

Result<void> retry_translation_task(AppState& state, std::string const& task_id)
{
    return run_single(state, retry_action, task_id);
}

Result<void> delete_translation_task(AppState& state, std::string const& task_id)
{
    auto db = TRY(state.db->lock());
    return delete_task(*db, task_id);
}

Result<std::int32_t> pause_translation_tasks(AppState& state, std::optional<std::string> const& status_filter)
{
    return run_bulk(state, status_filter, pause_action);
}

Result<std::int32_t> resume_translation_tasks(AppState& state, std::optional<std::string> const& status_filter)
{
    return run_bulk(state, status_filter, resume_action);
}

Result<std::int32_t> retry_translation_tasks(AppState& state, std::optional<std::string> const& status_filter)
{
    return run_bulk(state, status_filter, retry_action);
}

Result<std::int32_t> clear_translation_tasks(AppState& state, std::optional<std::string> const& status_filter)
{
    std::int32_t count = 0;
    {
        auto db = TRY(state.db->lock());
        count = TRY(clear_tasks_by_filter(*db, filter_word(status_filter)));
    }
    schedule_queued_tasks(state.queue);
    return count;
}

} // namespace qv::bodies
