#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "db/database.h"
#include "engine/task_job.h"
#include "platform/result.h"

namespace qv {

// What a cloud task's worker hands to the cloud flow. The flow lives in a module built after the
// engine, so it is installed here once at start-up instead of being called directly.
struct CloudTranslationRequest {
    SharedDatabase db;
    std::string task_id;
    std::filesystem::path work_dir;
    std::filesystem::path source_path;
    std::string file_name;
    CloudTaskParams params;
};

// Runs the whole cloud flow of one task; success means the task was completed.
using CloudTranslationRunner = std::function<Result<void>(CloudTranslationRequest const&)>;

// Installs the flow; later workers use it. Replaces an earlier one.
void install_cloud_translation_runner(CloudTranslationRunner runner);

// Runs the installed flow, or fails with "Cloud translation is not available" when none is installed.
Result<void> run_cloud_translation(CloudTranslationRequest const& request);

} // namespace qv
