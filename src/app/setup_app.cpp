/*
 * Runs the start-up steps in sequence and returns at the first failing TRY, so the state is
 * registered and tasks are scheduled only after interrupted tasks were paused.
 */
#include "app/setup_app.h"

#include "engine/interrupted_tasks.h"
#include "state/app_log.h"
#include "state/app_paths.h"
#include "state/env_file.h"
#include "state/ui_language.h"

namespace qv {

Result<void> setup_app(SetupSeams const& seams)
{
    TRY(init_app_paths());
    std::filesystem::path const dev_root = TRY(app_paths())->dev_root;
    load_env_file(dev_root / ".." / ".env");
    load_env_file(dev_root / ".." / "python" / ".env");

    std::filesystem::path const data_dir = TRY(app_data_dir());
    init_cloud_api_base_url(data_dir);
    log_startup_info(data_dir);

    AppState state = TRY(build_app_state(data_dir, seams.warmup));
    TRY(pause_interrupted_tasks(state.db));
    // Copied before the move below gives the state away, because the scheduling pass still needs
    // the queue.
    std::shared_ptr<TaskQueue> const queue = state.queue;
    seams.register_state(std::move(state));
    seams.schedule_queued_tasks(queue);
    return {};
}

} // namespace qv
