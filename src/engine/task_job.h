#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "db/task_record.h"
#include "state/app_state.h"

namespace qv {

// The cloud engine's arguments of one run, handed unchanged to the cloud flow.
struct CloudTaskParams {
    std::string access_token;
    std::string model_key;
    std::string source_lang;
    std::string target_lang;
    bool ignore_product = true;
};

// The payload of one worker thread, built from the claimed row as the claim read it.
struct TaskJob {
    std::string task_id;
    std::filesystem::path work_dir;
    std::filesystem::path source_path;
    std::string file_name;
    std::string source_lang;
    std::string target_lang;
    // Present exactly when the engine mode is the text "cloud".
    std::optional<CloudTaskParams> cloud;
    SharedDatabase db;
    std::shared_ptr<ServicesState> services;
    std::shared_ptr<ProcessRegistry> processes;
    std::shared_ptr<TaskQueue> queue;
};

TaskJob make_task_job(TranslationTask const& task, std::shared_ptr<TaskQueue> const& queue);

} // namespace qv
