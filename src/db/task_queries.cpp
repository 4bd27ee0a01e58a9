#include "db/task_queries.h"

#include "db/task_transitions.h"
#include "platform/secrets/data_protection.h"
#include "platform/timestamps.h"

namespace qv {

namespace {

std::string tasks_query(std::string_view clause) { return std::string(SELECT_TASKS) + std::string(clause); }

constexpr std::string_view insert_task_sql
    = "INSERT INTO translation_tasks (id, file_name, source_path, status, progress, stage_message, error_message, "
      "source_lang, target_lang, inpainted_path, project_json_path, work_dir, created_at, updated_at, original_path, "
      "save_mode, output_dir, output_path, is_batch, engine_mode, cloud_task_id, model_key, cloud_access_token, "
      "ignore_product) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
      "?19, ?20, ?21, ?22, ?23, ?24)";

// A new queued task with the fields every insert shares.
TranslationTask new_task(std::string const& id, std::string const& file_name, std::string const& source_path,
    std::string const& work_dir, std::string const& source_lang, std::string const& target_lang)
{
    TranslationTask task;
    task.id = id;
    task.file_name = file_name;
    task.source_path = source_path;
    task.status = TaskStatus::Queued;
    task.source_lang = source_lang;
    task.target_lang = target_lang;
    task.work_dir = work_dir;
    task.created_at = rfc3339_utc_now();
    task.updated_at = task.created_at;
    return task;
}

// The access token is sealed before it is stored.
Result<TranslationTask> new_cloud_task(NewCloudTask const& request)
{
    auto task = new_task(request.id, request.file_name, request.source_path, request.work_dir, request.source_lang,
        request.target_lang);
    task.engine_mode = std::string(engine_mode_cloud);
    task.model_key = request.model_key;
    task.cloud_access_token = StoredSecret(TRY(protect_secret(request.access_token)));
    task.ignore_product = request.ignore_product;
    return task;
}

Result<TranslationTask> insert_task_row(Database& db, TranslationTask task)
{
    std::optional<std::string> sealed_token;
    if (task.cloud_access_token)
        sealed_token = task.cloud_access_token->stored();
    auto statement = TRY(db.cached(insert_task_sql));
    TRY(statement.bind_values(task.id, task.file_name, task.source_path, task_status_word(task.status), task.progress,
        task.stage_message, task.error_message, task.source_lang, task.target_lang, task.inpainted_path,
        task.project_json_path, task.work_dir, task.created_at, task.updated_at, task.original_path, task.save_mode,
        task.output_dir, task.output_path, task.is_batch, task.engine_mode, task.cloud_task_id, task.model_key,
        sealed_token, task.ignore_product));
    TRY(statement.run());
    return task;
}

} // namespace

std::string task_not_found_text(std::string_view id) { return "Task not found: " + std::string(id); }

namespace {

// Maps the newest `limit` tasks one by one; the first row that cannot be mapped fails the whole call.
template <typename Visit>
Result<void> for_each_newest_task(Database& db, std::int32_t limit, Visit&& visit)
{
    static std::string const sql = tasks_query(" ORDER BY created_at DESC LIMIT ?1");
    auto statement = TRY(db.cached(sql));
    TRY(statement.bind_values(limit));
    while (TRY(statement.step()))
        visit(TRY(task_from_row(statement)));
    return {};
}

} // namespace

Result<std::vector<TranslationTask>> fetch_tasks(Database& db, std::int32_t limit)
{
    std::vector<TranslationTask> tasks;
    TRY(for_each_newest_task(db, limit, [&](TranslationTask task) { tasks.push_back(std::move(task)); }));
    return tasks;
}

Result<void> append_newest_tasks_json(Database& db, std::int32_t limit, std::string& out)
{
    // Room for a typical row per task asked for (capped), so a long list is not copied each time
    // the text outgrows its buffer; pages that stay unused are never touched.
    constexpr std::size_t row_estimate = 1024;
    constexpr std::int32_t rows_reserved_at_most = 100'000;
    auto const rows = limit < 0 || limit > rows_reserved_at_most ? rows_reserved_at_most : limit;
    out.reserve(out.size() + static_cast<std::size_t>(rows) * row_estimate + 2);
    out += '[';
    bool first = true;
    TRY(for_each_newest_task(db, limit, [&](TranslationTask const& task) {
        if (!first)
            out += ',';
        first = false;
        append_task_json(task, out);
    }));
    out += ']';
    return {};
}

Result<std::optional<TranslationTask>> fetch_task(Database& db, std::string_view id)
{
    static std::string const sql = tasks_query(" WHERE id = ?1");
    auto statement = TRY(db.cached(sql));
    TRY(statement.bind_values(id));
    if (!TRY(statement.step()))
        return std::optional<TranslationTask>();
    return std::optional<TranslationTask>(TRY(task_from_row(statement)));
}

Result<std::int32_t> count_active_tasks(Database& db)
{
    auto statement = TRY(db.cached("SELECT COUNT(*) FROM translation_tasks "
                                   "WHERE status IN ('running', 'ocr', 'mask', 'inpaint', 'translate', 'layout')"));
    TRY(statement.step());
    return statement.int32(0);
}

Result<std::optional<TranslationTask>> claim_next_queued_task(Database& db)
{
    static std::string const sql
        = tasks_query(" WHERE status IN ('queued', 'pending') ORDER BY created_at ASC LIMIT 1");
    std::optional<TranslationTask> task;
    {
        auto statement = TRY(db.cached(sql));
        if (!TRY(statement.step()))
            return task;
        task = TRY(task_from_row(statement));
    }
    TRY(set_task_progress(db, task->id, TaskStatus::Running, 0, "Queued"));
    return task;
}

Result<TranslationTask> insert_local_task(Database& db, NewLocalTask const& request)
{
    auto task = new_task(request.id, request.file_name, request.source_path, request.work_dir, request.source_lang,
        request.target_lang);
    task.original_path = request.original_path;
    task.save_mode = request.save_mode;
    task.output_dir = request.output_dir;
    task.is_batch = request.is_batch;
    return insert_task_row(db, std::move(task));
}

Result<TranslationTask> insert_cloud_task(Database& db, NewCloudTask const& request)
{
    return insert_task_row(db, TRY(new_cloud_task(request)));
}

Result<TranslationTask> insert_cloud_batch_task(Database& db, NewCloudTask const& request, CloudBatchTarget const& target)
{
    auto task = TRY(new_cloud_task(request));
    task.original_path = target.original_path;
    task.save_mode = target.save_mode;
    task.output_dir = target.output_dir;
    task.is_batch = true;
    return insert_task_row(db, std::move(task));
}

} // namespace qv
