#include "db/task_record.h"

#include "platform/json/optional_json.h"
#include "platform/secrets/data_protection.h"

#include <array>
#include <utility>

namespace qv {

namespace {

constexpr std::array<std::pair<TaskStatus, std::string_view>, 11> status_words {{
    {TaskStatus::Queued, "queued"},
    {TaskStatus::Pending, "pending"},
    {TaskStatus::Running, "running"},
    {TaskStatus::Ocr, "ocr"},
    {TaskStatus::Mask, "mask"},
    {TaskStatus::Inpaint, "inpaint"},
    {TaskStatus::Translate, "translate"},
    {TaskStatus::Layout, "layout"},
    {TaskStatus::Completed, "completed"},
    {TaskStatus::Failed, "failed"},
    {TaskStatus::Paused, "paused"},
}};

} // namespace

TaskStatus parse_task_status(std::string_view word)
{
    for (auto const& [status, status_word] : status_words) {
        if (status_word == word)
            return status;
    }
    return TaskStatus::Pending;
}

std::string_view task_status_word(TaskStatus status) { return status_words[static_cast<std::size_t>(status)].second; }

bool is_active_status(TaskStatus status) { return status >= TaskStatus::Running && status <= TaskStatus::Layout; }

Result<TranslationTask> task_from_row(Statement const& row)
{
    TranslationTask task;
    task.status = parse_task_status(TRY(row.text(3)));
    task.id = TRY(row.text(0));
    task.file_name = TRY(row.text(1));
    task.source_path = TRY(row.text(2));
    task.progress = TRY(row.int32(4));
    task.stage_message = TRY(row.text(5));
    task.error_message = TRY(row.optional_text(6));
    task.source_lang = TRY(row.text(7));
    task.target_lang = TRY(row.text(8));
    task.inpainted_path = TRY(row.optional_text(9));
    task.project_json_path = TRY(row.optional_text(10));
    task.work_dir = TRY(row.text(11));
    task.created_at = TRY(row.text(12));
    task.updated_at = TRY(row.text(13));
    task.original_path = TRY(row.optional_text(14));
    task.save_mode = TRY(row.optional_text(15));
    task.output_dir = TRY(row.optional_text(16));
    task.output_path = TRY(row.optional_text(17));
    task.is_batch = TRY(row.int32(18)) != 0;
    // Rows written by other tools may hold anything here; the engine then falls back to local.
    if (auto engine_mode = row.text(19); engine_mode.ok())
        task.engine_mode = engine_mode.release_value();
    task.cloud_task_id = TRY(row.optional_text(20));
    task.model_key = TRY(row.optional_text(21));
    if (auto token = TRY(row.optional_text(22)))
        task.cloud_access_token = unprotect_secret(*token);
    if (auto ignore_product = TRY(row.optional_int32(23)))
        task.ignore_product = *ignore_product != 0;
    return task;
}

nlohmann::ordered_json write_task_json(TranslationTask const& task)
{
    return nlohmann::ordered_json {
        {"id", task.id},
        {"fileName", task.file_name},
        {"sourcePath", task.source_path},
        {"status", task_status_word(task.status)},
        {"progress", task.progress},
        {"stageMessage", task.stage_message},
        {"errorMessage", optional_json(task.error_message)},
        {"sourceLang", task.source_lang},
        {"targetLang", task.target_lang},
        {"inpaintedPath", optional_json(task.inpainted_path)},
        {"projectJsonPath", optional_json(task.project_json_path)},
        {"workDir", task.work_dir},
        {"createdAt", task.created_at},
        {"updatedAt", task.updated_at},
        {"originalPath", optional_json(task.original_path)},
        {"saveMode", optional_json(task.save_mode)},
        {"outputDir", optional_json(task.output_dir)},
        {"outputPath", optional_json(task.output_path)},
        {"isBatch", task.is_batch},
        {"engineMode", task.engine_mode},
        {"cloudTaskId", optional_json(task.cloud_task_id)},
        {"modelKey", optional_json(task.model_key)},
        {"ignoreProduct", optional_json(task.ignore_product)},
    };
}

} // namespace qv
