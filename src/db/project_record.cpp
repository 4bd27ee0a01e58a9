#include "db/project_record.h"

#include "platform/json/optional_json.h"

namespace qv {

Result<ProjectRecord> project_from_row(Statement const& row)
{
    ProjectRecord project;
    project.id = TRY(row.text(0));
    project.task_id = TRY(row.optional_text(1));
    project.name = TRY(row.text(2));
    project.file_name = TRY(row.text(3));
    project.project_json_path = TRY(row.text(4));
    project.source_image_path = TRY(row.optional_text(5));
    project.work_dir = TRY(row.text(6));
    project.source_lang = TRY(row.optional_text(7));
    project.target_lang = TRY(row.optional_text(8));
    project.created_at = TRY(row.text(9));
    project.updated_at = TRY(row.text(10));
    return project;
}

nlohmann::ordered_json write_project_json(ProjectRecord const& project)
{
    return nlohmann::ordered_json {
        {"id", project.id},
        {"taskId", optional_json(project.task_id)},
        {"name", project.name},
        {"fileName", project.file_name},
        {"projectJsonPath", project.project_json_path},
        {"sourceImagePath", optional_json(project.source_image_path)},
        {"workDir", project.work_dir},
        {"sourceLang", optional_json(project.source_lang)},
        {"targetLang", optional_json(project.target_lang)},
        {"createdAt", project.created_at},
        {"updatedAt", project.updated_at},
    };
}

} // namespace qv
