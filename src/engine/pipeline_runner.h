#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/database.h"
#include "state/app_state.h"

namespace qv {

struct PipelineRun {
    SharedDatabase db;
    std::shared_ptr<ServicesState> services;
    std::shared_ptr<ProcessRegistry> processes;
    std::string task_id;
    std::filesystem::path work_dir;
    std::string source_lang;
    std::string target_lang;
    std::optional<std::string> resume_stage;
};

// Runs the Python pipeline of one local task and turns its output lines into task-row changes.
// Succeeds when the task was completed or the pipeline reported a pause; a run ended by the user's
// pause (or any kill through the registry) fails with the pause sentinel, which is never stored.
Result<void> run_pipeline(PipelineRun const& run);

// True when the task exists and is paused; false when it is missing or cannot be read.
bool is_task_paused(SharedDatabase const& db, std::string_view task_id);

} // namespace qv
