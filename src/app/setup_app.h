#pragma once

#include <functional>
#include <memory>

#include "engine/local_services.h"
#include "engine/python_env.h"
#include "engine/scheduler.h"
#include "platform/result.h"
#include "state/app_state.h"

namespace qv {

// What start-up needs of the layers above the state: the shell's managed-state registry, and the
// engine's warm-up start and scheduling pass, which default to the engine's own.
struct SetupSeams {
    // Hands the state to the shell's managed-state registry, which owns it from then on.
    std::function<void(AppState)> register_state;
    WarmupSeam warmup { is_translation_runtime_ready, start_engine_warmup };
    // One scheduling pass over the queued tasks.
    std::function<void(std::shared_ptr<TaskQueue> const&)> schedule_queued_tasks
        = [](std::shared_ptr<TaskQueue> const& queue) { qv::schedule_queued_tasks(queue); };
};

// The setup hook, run once on the UI thread when the event loop is ready: application paths and
// the data folder, the two development `.env` files, the cloud address for the stored language,
// the start-up log line, the shared state, the pause of tasks an earlier run left active, its
// registration, and one scheduling pass. An error is
// fatal to the application.
Result<void> setup_app(SetupSeams const& seams);

} // namespace qv
