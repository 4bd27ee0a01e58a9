#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace qv {

// The files a task's work folder shares with the Python side.
inline constexpr char const* paused_marker_name = ".paused";
inline constexpr char const* resume_marker_name = ".resume_from";

// The extension of a file name's last component: none without a dot or when the only dot leads.
std::optional<std::string> file_name_extension(std::string_view file_name);

// task.meta.json: {"fileName":"..."} with no blanks.
Result<void> write_task_meta(std::filesystem::path const& work_dir, std::string_view file_name);
// Stores the bytes as `source.<extension of file_name>` (png without one) and returns its path.
Result<std::filesystem::path> store_source_image(std::filesystem::path const& work_dir, std::string_view file_name,
    std::string_view bytes);

struct ImportedSource {
    std::filesystem::path stored_path;
    std::string file_name;
};
Result<ImportedSource> import_source_file(std::filesystem::path const& work_dir, std::filesystem::path const& source);

Result<void> write_resume_marker(std::filesystem::path const& work_dir, std::string_view stage);
Result<void> write_pause_markers(std::filesystem::path const& work_dir, std::string_view stage);
// The trimmed stage, or nothing when the marker is missing, unreadable or blank.
std::optional<std::string> read_resume_marker(std::filesystem::path const& work_dir);
void clear_pause_marker(std::filesystem::path const& work_dir);
void clear_resume_marker(std::filesystem::path const& work_dir);
// Removes the stage outputs and markers a retry must not see; the source and tmp stay.
void clear_task_outputs(std::filesystem::path const& work_dir);
// Deletes a work folder, refusing anything that is not inside the data folder's tasks folder.
Result<void> remove_work_dir(std::filesystem::path const& data_dir, std::filesystem::path const& work_dir);

} // namespace qv
