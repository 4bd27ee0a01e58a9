#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "db/task_queries.h"
#include "db/task_record.h"
#include "platform/result.h"
#include "state/app_state.h"

namespace qv::bodies {

// The steps every task-creating command shares. None runs a scheduling pass: the commands run one
// after their last task.

// A new task's id and the work folder it gets (nothing is created yet).
struct NewTaskPlace {
    std::string id;
    std::filesystem::path work_dir;
};
NewTaskPlace new_task_place(AppState const& state);

// Runs one insert under the database lock and gives the task as the insert built it.
template <typename Insert>
Result<TranslationTask> insert_task(AppState& state, Insert&& insert)
{
    auto db = TRY(state.db->lock());
    return insert(*db);
}

// Stores the local task whose source already lies in its work folder; `batch` makes it a batch task
// exported to that place when it completes.
Result<TranslationTask> store_local_task(AppState& state, NewTaskPlace const& place, std::string const& file_name,
    std::filesystem::path const& source, std::string const& source_lang, std::string const& target_lang,
    CloudBatchTarget const* batch);

// Imports a picked file into a new work folder with its task.meta.json and stores a local task for it.
Result<TranslationTask> import_local_task(AppState& state, std::string const& file_path, std::string const& source_lang,
    std::string const& target_lang, CloudBatchTarget const* batch);

// The output-folder checks of a batch: only custom_dir (exact) needs an existing folder.
Result<void> check_batch_output_dir(std::string const& save_mode, std::optional<std::string> const& output_dir);

} // namespace qv::bodies
