#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/project_record.h"
#include "platform/result.h"

namespace qv {

std::string project_not_found_text(std::string_view id);

Result<std::optional<ProjectRecord>> fetch_project(Database& db, std::string_view id);
// Most recently updated first, at most `limit` rows.
Result<std::vector<ProjectRecord>> fetch_projects(Database& db, std::int32_t limit);
// The task's newest project by created_at.
Result<std::optional<ProjectRecord>> fetch_project_for_task(Database& db, std::string_view task_id);

// The task's project; created from the task with the given id and paths when it has none. An
// existing project is returned unchanged.
Result<ProjectRecord> ensure_project_for_task(Database& db, std::string_view project_id, std::string_view task_id,
    std::string_view source_image_path, std::string_view project_json_path);

// Both succeed without writing when no row has the id.
Result<void> touch_project(Database& db, std::string_view id);
Result<void> set_project_source_image(Database& db, std::string_view id, std::string_view source_image_path);

// Deletes the project row and the row of its task, whatever that task's status, and returns the
// shared work folder for the caller to remove.
Result<std::string> delete_project_rows(Database& db, std::string_view id);

} // namespace qv
