#pragma once

#include <functional>
#include <memory>

#include "engine/task_job.h"
#include "platform/result.h"
#include "state/app_state.h"

namespace qv {

// Claims the oldest waiting tasks while the concurrency limit allows and starts one detached worker
// thread per claimed task. Runs on the caller's thread; never call it while holding the database lock.
void schedule_queued_tasks(std::shared_ptr<TaskQueue> const& queue);

// Starts the worker of one claimed task; an error is the text the task fails with.
using WorkerLauncher = std::function<Result<void>(TaskJob)>;

// The same pass with another way of starting workers (tests and benchmarks).
void schedule_queued_tasks(std::shared_ptr<TaskQueue> const& queue, WorkerLauncher const& launch);

// Starts `run_task_worker` on a new detached thread.
Result<void> launch_worker_thread(TaskJob job);

} // namespace qv
