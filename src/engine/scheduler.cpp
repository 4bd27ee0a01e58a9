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

std::vector<TranslationTask> claim_tasks(TaskQueue& queue)
{
    std::vector<TranslationTask> claimed;
    for (;;) {
        std::int32_t limit = fallback_task_limit;
        {
            auto db = queue.db->lock();
            if (!db.ok())
                break;
            if (auto stored = read_max_concurrent_tasks(*db.value()); stored.ok())
                limit = stored.value();
        }
        std::int32_t active = 0;
        {
            auto db = queue.db->lock();
            if (!db.ok())
                break;
            auto count = count_active_tasks(*db.value());
            if (!count.ok())
                break;
            active = count.value();
        }
        if (active >= limit)
            break;
        auto db = queue.db->lock();
        if (!db.ok())
            break;
        auto task = claim_next_queued_task(*db.value());
        if (!task.ok() || !task.value())
            break;
        claimed.push_back(std::move(*task.value()));
    }
    return claimed;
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
