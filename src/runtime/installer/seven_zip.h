#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace qv {

// The 7-Zip console tool's file names beside the executable, in the order they are looked for.
inline constexpr std::array<std::string_view, 2> seven_zip_tool_names { "7zz", "7zz-x86_64-unknown-linux-gnu" };

// Succeeds when the file exists and begins with the 7z signature.
Result<void> check_7z_archive(std::filesystem::path const& archive);

// Extracts the archive into the folder (created when missing) with the tool beside the executable,
// overwriting without asking. Both output pipes are drained while it runs; there is no time limit.
Result<void> extract_7z_archive(std::filesystem::path const& archive, std::filesystem::path const& output_dir);

// The first tool name that is a file in the folder.
std::optional<std::filesystem::path> find_seven_zip_tool_in(std::filesystem::path const& folder);

// The tool beside the running executable: found once, then remembered for the process. A failed
// search is not remembered.
Result<std::filesystem::path> seven_zip_tool();

// "7z 解压失败: {archive} -> {folder} ({detail})", with a hint naming the staging root when the
// detail says the tool could not write.
std::string seven_zip_failure_text(std::string_view archive_argument, std::filesystem::path const& output_dir,
    std::string_view detail, std::filesystem::path const& temp_dir);

} // namespace qv
