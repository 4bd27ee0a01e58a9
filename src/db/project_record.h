#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "db/statement.h"
#include "platform/result.h"

namespace qv {

// One projects row, fields in column order.
struct ProjectRecord {
    std::string id;
    // Absent once the task is deleted or cleared.
    std::optional<std::string> task_id;
    std::string name;
    std::string file_name;
    std::string project_json_path;
    std::optional<std::string> source_image_path;
    std::string work_dir;
    std::optional<std::string> source_lang;
    std::optional<std::string> target_lang;
    std::string created_at;
    std::string updated_at;

    bool operator==(ProjectRecord const&) const = default;
};

// Maps a row of the project column list (11 columns in field order).
Result<ProjectRecord> project_from_row(Statement const& row);

// The project as the frontend gets it: 11 camelCase keys in field order.
nlohmann::ordered_json write_project_json(ProjectRecord const& project);

} // namespace qv
