#pragma once

#include <filesystem>
#include <string_view>

#include "db/database.h"
#include "platform/result.h"

namespace qv {

// Makes sure of the cover, exports by save mode when the task has a picked file, marks the task
// completed and gives it a project. A paused task is left alone. An export failure does not fail
// the completion: it shows in the stage message.
Result<void> complete_task(SharedDatabase const& db, std::string_view task_id, std::filesystem::path const& inpainted_image,
    std::filesystem::path const& project_json);

// Completes with the work folder's inpainted.png and project.json, which must both exist.
Result<void> finish_pipeline_outputs(SharedDatabase const& db, std::string_view task_id,
    std::filesystem::path const& work_dir);

} // namespace qv
