#include "commands/bodies/task_creation_steps.h"

#include <system_error>

#include "engine/work_folder.h"
#include "platform/text.h"
#include "platform/uuid.h"

namespace qv::bodies {

NewTaskPlace new_task_place(AppState const& state)
{
    auto id = uuid_v4();
    auto work_dir = state.data_dir / "tasks" / id;
    return {std::move(id), std::move(work_dir)};
}

Result<TranslationTask> store_local_task(AppState& state, NewTaskPlace const& place, std::string const& file_name,
    std::filesystem::path const& source, std::string const& source_lang, std::string const& target_lang,
    CloudBatchTarget const* batch)
{
    NewLocalTask task;
    task.id = place.id;
    task.file_name = file_name;
    task.source_path = path_text(source);
    task.work_dir = path_text(place.work_dir);
    task.source_lang = source_lang;
    task.target_lang = target_lang;
    if (batch) {
        task.original_path = batch->original_path;
        task.save_mode = batch->save_mode;
        task.output_dir = batch->output_dir;
        task.is_batch = true;
    }
    return insert_task(state, [&](Database& db) { return insert_local_task(db, task); });
}

Result<TranslationTask> import_local_task(AppState& state, std::string const& file_path, std::string const& source_lang,
    std::string const& target_lang, CloudBatchTarget const* batch)
{
    auto place = new_task_place(state);
    auto imported = TRY(import_source_file(place.work_dir, file_path));
    TRY(write_task_meta(place.work_dir, imported.file_name));
    return store_local_task(state, place, imported.file_name, imported.stored_path, source_lang, target_lang, batch);
}

Result<void> check_batch_output_dir(std::string const& save_mode, std::optional<std::string> const& output_dir)
{
    if (save_mode != save_mode_custom_dir)
        return {};
    if (!output_dir)
        return error("Output directory is required");
    std::error_code ec;
    if (output_dir->empty() || !std::filesystem::is_directory(*output_dir, ec))
        return error("Output directory does not exist");
    return {};
}

} // namespace qv::bodies
