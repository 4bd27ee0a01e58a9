#include "db/project_queries.h"

#include "db/task_queries.h"
#include "platform/timestamps.h"

namespace qv {

namespace {

constexpr std::string_view select_projects
    = "SELECT id, task_id, name, file_name, project_json_path, source_image_path, "
      "work_dir, source_lang, target_lang, created_at, updated_at FROM projects";

std::string projects_query(std::string_view clause) { return std::string(select_projects) + std::string(clause); }

template <typename... Values>
Result<std::optional<ProjectRecord>> first_project(Database& db, std::string const& sql, Values const&... values)
{
    auto statement = TRY(db.cached(sql));
    TRY(statement.bind_values(values...));
    if (!TRY(statement.step()))
        return std::optional<ProjectRecord>();
    return std::optional<ProjectRecord>(TRY(project_from_row(statement)));
}

} // namespace

std::string project_not_found_text(std::string_view id) { return "Project not found: " + std::string(id); }

Result<std::optional<ProjectRecord>> fetch_project(Database& db, std::string_view id)
{
    static std::string const sql = projects_query(" WHERE id = ?1");
    return first_project(db, sql, id);
}

Result<std::vector<ProjectRecord>> fetch_projects(Database& db, std::int32_t limit)
{
    static std::string const sql = projects_query(" ORDER BY updated_at DESC LIMIT ?1");
    auto statement = TRY(db.cached(sql));
    TRY(statement.bind_values(limit));
    std::vector<ProjectRecord> projects;
    while (TRY(statement.step()))
        projects.push_back(TRY(project_from_row(statement)));
    return projects;
}

Result<std::optional<ProjectRecord>> fetch_project_for_task(Database& db, std::string_view task_id)
{
    static std::string const sql = projects_query(" WHERE task_id = ?1 ORDER BY created_at DESC LIMIT 1");
    return first_project(db, sql, task_id);
}

Result<ProjectRecord> ensure_project_for_task(Database& db, std::string_view project_id, std::string_view task_id,
    std::string_view source_image_path, std::string_view project_json_path)
{
    if (auto existing = TRY(fetch_project_for_task(db, task_id)))
        return std::move(*existing);
    auto const task = TRY(fetch_task(db, task_id));
    if (!task)
        return error(task_not_found_text(task_id));

    ProjectRecord project;
    project.id = project_id;
    project.task_id = std::string(task_id);
    project.name = task->file_name;
    project.file_name = task->file_name;
    project.project_json_path = project_json_path;
    project.source_image_path = std::string(source_image_path);
    project.work_dir = task->work_dir;
    project.source_lang = task->source_lang;
    project.target_lang = task->target_lang;
    project.created_at = rfc3339_utc_now();
    project.updated_at = project.created_at;
    TRY(db.run("INSERT INTO projects (id, task_id, name, file_name, project_json_path, source_image_path, work_dir, "
        "source_lang, target_lang, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
        project.id, project.task_id, project.name, project.file_name, project.project_json_path,
        project.source_image_path, project.work_dir, project.source_lang, project.target_lang, project.created_at,
        project.updated_at));
    return project;
}

Result<void> touch_project(Database& db, std::string_view id)
{
    return db.run("UPDATE projects SET updated_at = ?1 WHERE id = ?2", rfc3339_utc_now(), id);
}

Result<void> set_project_source_image(Database& db, std::string_view id, std::string_view source_image_path)
{
    return db.run("UPDATE projects SET source_image_path = ?1, updated_at = ?2 WHERE id = ?3",
        source_image_path, rfc3339_utc_now(), id);
}

Result<std::string> delete_project_rows(Database& db, std::string_view id)
{
    auto project = TRY(fetch_project(db, id));
    if (!project)
        return error(project_not_found_text(id));
    TRY(db.run("DELETE FROM projects WHERE id = ?1", id));
    if (project->task_id)
        TRY(db.run("DELETE FROM translation_tasks WHERE id = ?1", *project->task_id));
    return std::move(project->work_dir);
}

} // namespace qv
