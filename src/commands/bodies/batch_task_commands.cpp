/*
 * Creates several translation tasks in one call, either from local file paths or from image bytes
 * sent along for the cloud. Checks that concern the whole request come before the first task is
 * made; checks of a single entry run when its turn comes. The first entry to fail ends the call
 * with its error, when the entries before it are already inserted. The scheduling pass runs once,
 * after the last insert.
 */
#include <set>

#include "commands/bodies/bytes.h"
#include "commands/bodies/task_creation_commands.h"
#include "commands/bodies/task_creation_steps.h"
#include "engine/scheduler.h"
#include "engine/work_folder.h"
#include "platform/paths/file_ops.h"
#include "platform/text.h"

namespace qv::bodies {

namespace {

std::string file_not_found_text(std::string const& path) { return "File not found: " + path; }

// A cloud task from image bytes, without the scheduling pass.
Result<TranslationTask> create_one_cloud_task(AppState& state, CreateCloudTranslationTaskRequest const& item,
    CloudBatchTarget const* batch)
{
    // The source image and the meta file go into the new work folder before the row is inserted,
    // so a task in the database has its files by then. A failed step returns before the insert.
    auto place = new_task_place(state);
    auto source = TRY(store_source_image(place.work_dir, item.file_name, byte_text(item.image_bytes)));
    TRY(write_task_meta(place.work_dir, item.file_name));
    NewCloudTask task;
    task.id = place.id;
    task.file_name = item.file_name;
    task.source_path = path_text(source);
    task.work_dir = path_text(place.work_dir);
    task.source_lang = item.source_lang;
    task.target_lang = item.target_lang;
    task.model_key = item.model_key;
    task.access_token = std::string(trim(item.access_token));
    task.ignore_product = item.ignore_product;
    return insert_task(state, [&](Database& db) {
        // A null batch means a single cloud task with no output target; otherwise the target is
        // stored with the task.
        return batch ? insert_cloud_batch_task(db, task, *batch) : insert_cloud_task(db, task);
    });
}

} // namespace

Result<std::vector<TranslationTask>> create_batch_translation_tasks(AppState& state,
    CreateBatchTranslationRequest const& request)
{
    if (request.file_paths.empty())
        return error("No files selected");
    TRY(check_batch_output_dir(request.save_mode, request.output_dir));

    std::vector<TranslationTask> created;
    std::set<std::string> seen;
    for (auto const& path : request.file_paths) {
        // A path listed twice gives one task, so the answer can be shorter than the request. Paths
        // are compared as plain text: two spellings of the same file count as two.
        if (!seen.insert(path).second)
            continue;
        if (!is_regular_file(path))
            return error(file_not_found_text(path));
        CloudBatchTarget target {path, request.save_mode, request.output_dir};
        created.push_back(TRY(import_local_task(state, path, request.source_lang, request.target_lang, &target)));
    }
    schedule_queued_tasks(state.queue);
    return created;
}

Result<std::vector<TranslationTask>> create_cloud_translation_tasks(AppState& state,
    CreateCloudTranslationTasksRequest const& request)
{
    if (request.items.empty())
        return error("No images selected");
    // The presence of a save mode alone makes the request a batch; without one, file_path and
    // output_dir are not looked at.
    bool const is_batch = request.save_mode.has_value();
    if (is_batch) {
        TRY(check_batch_output_dir(*request.save_mode, request.output_dir));
        // All items are checked before the loop below creates anything, so a missing path in the
        // last item leaves no tasks behind. This also allows file_path to be dereferenced there
        // without another test.
        for (auto const& item : request.items) {
            if (!item.file_path)
                return error("Batch cloud tasks require original file paths");
        }
    }

    std::vector<TranslationTask> created;
    for (auto const& item : request.items) {
        // A token made only of blanks counts as not logged in, matching the trimmed form that is
        // stored with the task.
        if (trim(item.access_token).empty())
            return error("请先登录云端账号");
        if (!is_batch) {
            created.push_back(TRY(create_one_cloud_task(state, item, nullptr)));
            continue;
        }
        // The picture is taken from the item's bytes; the original file only has to exist, and its
        // path goes into the batch target.
        if (!is_regular_file(*item.file_path))
            return error(file_not_found_text(*item.file_path));
        CloudBatchTarget target {*item.file_path, *request.save_mode, request.output_dir};
        created.push_back(TRY(create_one_cloud_task(state, item, &target)));
    }
    schedule_queued_tasks(state.queue);
    return created;
}

} // namespace qv::bodies
