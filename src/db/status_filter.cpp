#include "db/status_filter.h"

#include "db/task_queries.h"
#include "db/task_transitions.h"
#include "platform/timestamps.h"

namespace qv {

bool status_matches_filter(TaskStatus status, std::optional<std::string_view> filter)
{
    if (!filter)
        return true;
    if (*filter == "running")
        return is_active_status(status);
    if (*filter == "queued")
        return status == TaskStatus::Queued || status == TaskStatus::Pending;
    if (*filter == "failed")
        return status == TaskStatus::Failed;
    if (*filter == "paused")
        return status == TaskStatus::Paused;
    if (*filter == "completed")
        return status == TaskStatus::Completed;
    return true;
}

Result<std::int32_t> clear_tasks_by_filter(Database& db, std::optional<std::string_view> filter)
{
    auto const tasks = TRY(fetch_tasks(db, batch_task_limit));
    auto const now = rfc3339_utc_now();
    return db.committed_together([&]() -> Result<std::int32_t> {
        std::int32_t deleted = 0;
        for (auto const& task : tasks) {
            if (is_active_status(task.status) || !status_matches_filter(task.status, filter))
                continue;
            TRY(delete_task_rows(db, task.id, now));
            ++deleted;
        }
        return deleted;
    });
}

} // namespace qv
