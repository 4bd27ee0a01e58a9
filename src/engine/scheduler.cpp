#include "engine/scheduler.h"

#include <system_error>
#include <thread>
#include <vector>

#include "db/config_store.h"
#include "db/task_queries.h"
#include "db/task_transitions.h"
#include "engine/task_worker.h"
#include "platform/os_error.h"

namespace qv {

namespace {

constexpr std::int32_t fallback_task_limit = 5;

// Claims waiting tasks while the limit allows, re-reading the limit and the count on every turn.
// The whole loop holds the database lock once and commits once, so a pass that claims many tasks
// costs one synced write; a failure ends the loop and keeps the claims before it.
std::vector<TranslationTask> claim_tasks(TaskQueue& queue)
{
    auto locked = queue.db->lock();
    if (!locked.ok())
        return {};
    auto& db = *locked.value();
    auto claimed = db.committed_together([&]() -> Result<std::vector<TranslationTask>> {
        std::vector<TranslationTask> claimed;
        for (;;) {
            auto const limit = read_max_concurrent_tasks(db);
            auto const active = count_active_tasks(db);
            if (!active.ok() || active.value() >= (limit.ok() ? limit.value() : fallback_task_limit))
                break;
            auto task = claim_next_queued_task(db);
            if (!task.ok() || !task.value())
                break;
            claimed.push_back(std::move(*task.value()));
        }
        return claimed;
    });
    return claimed.ok() ? claimed.release_value() : std::vector<TranslationTask>();
}

} // namespace

void schedule_queued_tasks(std::shared_ptr<TaskQueue> const& queue) { schedule_queued_tasks(queue, launch_worker_thread); }

void schedule_queued_tasks(std::shared_ptr<TaskQueue> const& queue, WorkerLauncher const& launch)
{
    std::vector<TranslationTask> claimed;
    {
        auto schedule = queue->schedule_lock.lock();
        if (!schedule.ok())
            return;
        claimed = claim_tasks(*queue);
    }
    for (auto const& task : claimed) {
        auto started = launch(make_task_job(task, queue));
        if (started.ok())
            continue;
        // A claimed task whose worker never runs would hold its slot for good.
        if (auto db = queue->db->lock(); db.ok())
            (void)mark_task_failed(*db.value(), task.id, started.error());
    }
}

Result<void> launch_worker_thread(TaskJob job)
{
    try {
        std::thread(run_task_worker, std::move(job)).detach();
    } catch (std::system_error const& failure) {
        return error("Failed to start task worker: " + os_error_text(failure.code()));
    }
    return {};
}

} // namespace qv
