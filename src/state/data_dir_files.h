#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/paths/file_io.h"
#include "platform/result.h"

namespace qv {

// Whether a path (legacy paths mapped first) is absolute and lies inside the root, as given or once
// canonicalised. It only steers a caller to the confined functions below; it grants nothing.
bool is_path_inside_dir(std::filesystem::path const& root, std::filesystem::path const& path);

// The path confined to the data folder: legacy paths are mapped, links are resolved (an existing
// path canonically, a new one through its deepest existing folder) and anything that ends up
// outside the data folder is refused.
Result<std::filesystem::path> resolve_data_dir_path(std::filesystem::path const& data_dir,
    std::filesystem::path const& path);

// Reads a confined file, handing its bytes to the sink piece by piece.
Result<void> read_file_in_data_dir(std::filesystem::path const& data_dir, std::filesystem::path const& path,
    ByteSink& sink);

// Creates missing parent folders, then creates or replaces the file.
Result<void> write_file_in_data_dir(std::filesystem::path const& data_dir, std::filesystem::path const& path,
    std::string_view bytes);

// "无法访问目录 {}: {}".
std::string dir_access_error_text(std::filesystem::path const& folder, std::error_code const& error);

// A failed read of a file the user picked, coded for the frontend: FILE_ACCESS_SYSTEM_SETTINGS
// when the file or a folder of its path is missing or access was denied, FILE_ACCESS_RETRY else.
std::string file_read_error(std::filesystem::path const& path, std::error_code const& error);

} // namespace qv
