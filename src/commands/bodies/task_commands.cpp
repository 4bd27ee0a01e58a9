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

// The single-task operations without their scheduling pass, so the bulk forms can share them.

Result<void> pause_one(AppState& state, std::string const& task_id)
{
    std::string work_dir;
    std::string stage;
    {
        auto db = TRY(state.db->lock());
        auto task = TRY(fetch_task(*db, task_id));
        if (!task)
            return error(task_not_found_text(task_id));
        stage = TRY(pause_task(*db, task_id));
        work_dir = task->work_dir;
    }
    TRY(write_pause_markers(work_dir, stage));
    (void)kill_pipeline_process(*state.processes, task_id);
    return {};
}

Result<void> resume_one(AppState& state, std::string const& task_id)
{
    std::string work_dir;
    {
        auto db = TRY(state.db->lock());
        auto task = TRY(fetch_task(*db, task_id));
        if (!task)
            return error(task_not_found_text(task_id));
        TRY(resume_task(*db, task_id));
        work_dir = task->work_dir;
    }
    // The resume stage marker stays for the worker that runs the task next.
    clear_pause_marker(work_dir);
    return {};
}

Result<void> retry_one(AppState& state, std::string const& task_id)
{
    std::string work_dir;
    {
        auto db = TRY(state.db->lock());
        work_dir = TRY(retry_task(*db, task_id));
    }
    clear_pause_marker(work_dir);
    clear_resume_marker(work_dir);
    clear_task_outputs(work_dir);
    return {};
}

bool fits_pause(TaskStatus status)
{
    return status == TaskStatus::Queued || status == TaskStatus::Pending || is_active_status(status);
}
bool fits_resume(TaskStatus status) { return status == TaskStatus::Paused; }
bool fits_retry(TaskStatus status) { return status == TaskStatus::Failed; }

std::optional<std::string_view> filter_word(std::optional<std::string> const& status_filter)
{
    if (!status_filter)
        return std::nullopt;
    return std::string_view(*status_filter);
}

Result<std::int32_t> run_bulk(AppState& state, std::optional<std::string> const& status_filter,
    bool (*fits)(TaskStatus), Result<void> (*operation)(AppState&, std::string const&))
{
    std::vector<std::string> selected;
    {
        auto db = TRY(state.db->lock());
        auto tasks = TRY(fetch_tasks(*db, batch_task_limit));
        for (auto const& task : tasks) {
            if (status_matches_filter(task.status, filter_word(status_filter)) && fits(task.status))
                selected.push_back(task.id);
        }
    }
    // Each task takes the lock anew, so a task that changed meanwhile just fails and is not counted.
    std::int32_t count = 0;
    for (auto const& id : selected) {
        if (operation(state, id).ok())
            ++count;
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

Result<std::vector<TranslationTask>> list_translation_tasks(AppState& state, std::optional<std::int32_t> limit)
{
    auto db = TRY(state.db->lock());
    return fetch_tasks(*db, limit.value_or(default_list_limit));
}

Result<void> pause_translation_task(AppState& state, std::string const& task_id)
{
    TRY(pause_one(state, task_id));
    schedule_queued_tasks(state.queue);
    return {};
}

Result<void> resume_translation_task(AppState& state, std::string const& task_id)
{
    TRY(resume_one(state, task_id));
    schedule_queued_tasks(state.queue);
    return {};
}

Result<void> retry_translation_task(AppState& state, std::string const& task_id)
{
    TRY(retry_one(state, task_id));
    schedule_queued_tasks(state.queue);
    return {};
}

Result<void> delete_translation_task(AppState& state, std::string const& task_id)
{
    auto db = TRY(state.db->lock());
    return delete_task(*db, task_id);
}

Result<std::int32_t> pause_translation_tasks(AppState& state, std::optional<std::string> const& status_filter)
{
    return run_bulk(state, status_filter, fits_pause, pause_one);
}

Result<std::int32_t> resume_translation_tasks(AppState& state, std::optional<std::string> const& status_filter)
{
    return run_bulk(state, status_filter, fits_resume, resume_one);
}

Result<std::int32_t> retry_translation_tasks(AppState& state, std::optional<std::string> const& status_filter)
{
    return run_bulk(state, status_filter, fits_retry, retry_one);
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
