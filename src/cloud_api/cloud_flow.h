#pragma once

#include <cstdint>
#include <string_view>

#include "cloud_api/cloud_poll.h"
#include "db/database.h"
#include "engine/cloud_flow_hook.h"
#include "platform/result.h"

namespace qv {

// Writes status `running` with the progress and stage message (a paused or missing task is left
// alone); the database lock is held only for the write.
Result<void> update_task_progress(SharedDatabase const& db, std::string_view task_id, std::int32_t progress,
    std::string_view stage_message);

// One cloud run of a task: debit, task creation, polling, download of the result as inpainted.png,
// its project document and the task's completion. Returns the task's failure message otherwise.
// Points are given back (unless the debit was waived) when the run fails after the debit and before
// a cloud task exists, and when the cloud task fails, is cancelled or succeeds without an image.
// A second run for the same task waits until the first has ended; a run that then finds its task
// completed, paused or deleted ends at once, charging nothing.
Result<void> run_cloud_translation_flow(CloudTranslationRequest const& request,
    CloudFlowClock const& clock = CloudFlowClock::real());

// Makes the engine's task workers run cloud tasks through this flow.
void install_cloud_translation();

} // namespace qv
