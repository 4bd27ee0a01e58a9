#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace qv {

// The project document of a cloud result: one page frame of the image's size whose only child is
// the image itself, locked. Pretty-printed with two blanks per level, members in byte order of
// their keys, no line break at the end.
Result<std::string> cloud_project_json(std::string_view file_name, std::filesystem::path const& image_path);

// Reads the image's size from its header and writes the document to project_path, replacing any
// earlier file. Nothing is written when the image cannot be read.
Result<void> write_cloud_project_json(std::string_view file_name, std::filesystem::path const& image_path,
    std::filesystem::path const& project_path);

} // namespace qv
