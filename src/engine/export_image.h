#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/task_record.h"
#include "platform/result.h"

namespace qv {

// Renders a project document into an image with the export script, waiting for it without a limit.
Result<void> run_export_script(std::filesystem::path const& project_json, std::filesystem::path const& output);
// The same after creating the output's folder.
Result<void> export_project_image(std::filesystem::path const& project_json, std::filesystem::path const& output);
// The folder's cover.png, rendered from the project first when it is not a regular file.
Result<std::filesystem::path> ensure_project_cover(std::filesystem::path const& folder,
    std::filesystem::path const& project_json);
std::string cover_path_string(std::filesystem::path const& folder);

// The target receives the render of the project (or, without a project file, the fallback image)
// byte for byte, replaced in one rename.
Result<void> export_rendered_image(std::filesystem::path const& project_json, std::filesystem::path const& fallback_image,
    std::filesystem::path const& target);
// folder + "{stem}_translated.{extension}" of the picked file.
std::filesystem::path translated_output_path(std::filesystem::path const& folder, std::filesystem::path const& picked_file);
// Exports by the task's save mode; nothing when the task has no picked file.
Result<std::optional<std::filesystem::path>> export_task_output(TranslationTask const& task,
    std::filesystem::path const& project_json, std::filesystem::path const& inpainted_image);

// Appends a non-empty path unless an equal one (component by component) is listed already.
void push_unique_path(std::vector<std::filesystem::path>& paths, std::filesystem::path const& path);
std::vector<std::filesystem::path> collect_scoped_paths(std::vector<std::string> const& paths,
    std::optional<std::string> const& output_dir);

} // namespace qv
