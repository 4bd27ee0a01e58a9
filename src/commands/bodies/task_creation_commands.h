#pragma once

#include <vector>

#include "commands/request_records.h"
#include "db/task_record.h"
#include "platform/result.h"
#include "state/app_state.h"

namespace qv::bodies {

// Creating local tasks from image bytes or a picked file, and batches of local or cloud tasks.
// Each answers the tasks as their inserts built them and ends with one scheduling pass; a command
// that fails part-way keeps what it created and runs no pass.

Result<TranslationTask> create_translation_task(AppState& state, CreateTranslationTaskRequest const& request);
Result<TranslationTask> create_translation_task_from_path(AppState& state,
    CreateTranslationTaskFromPathRequest const& request);
Result<std::vector<TranslationTask>> create_batch_translation_tasks(AppState& state,
    CreateBatchTranslationRequest const& request);
Result<std::vector<TranslationTask>> create_cloud_translation_tasks(AppState& state,
    CreateCloudTranslationTasksRequest const& request);

} // namespace qv::bodies
