#include "commands/bodies/task_creation_commands.h"

#include "commands/bodies/bytes.h"
#include "commands/bodies/task_creation_steps.h"
#include "engine/scheduler.h"
#include "engine/work_folder.h"

namespace qv::bodies {

Result<TranslationTask> create_translation_task(AppState& state, CreateTranslationTaskRequest const& request)
{
    auto place = new_task_place(state);
    auto source = TRY(store_source_image(place.work_dir, request.file_name, byte_text(request.image_bytes)));
    TRY(write_task_meta(place.work_dir, request.file_name));
    auto task = TRY(store_local_task(state, place, request.file_name, source, request.source_lang,
        request.target_lang, nullptr));
    schedule_queued_tasks(state.queue);
    return task;
}

Result<TranslationTask> create_translation_task_from_path(AppState& state,
    CreateTranslationTaskFromPathRequest const& request)
{
    auto task = TRY(import_local_task(state, request.file_path, request.source_lang, request.target_lang, nullptr));
    schedule_queued_tasks(state.queue);
    return task;
}

} // namespace qv::bodies
