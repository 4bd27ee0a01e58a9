#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/result.h"

namespace qv {

inline constexpr std::string_view app_identifier = "com.quorvin.translate";

// Where the data folder lives: $PROGRAMDATA/<identifier> when PROGRAMDATA is set, else
// $XDG_DATA_HOME/<identifier>, else ~/.local/share/<identifier>. Nothing is created.
Result<std::filesystem::path> data_dir_location();

// The data folder, created with its parents (the folder itself private to the user).
// Fails with "无法创建数据目录 {}: {}".
Result<std::filesystem::path> data_root_dir();

// The per-user folder that held the data before the machine-wide folder:
// $XDG_CONFIG_HOME/<identifier>, else ~/.config/<identifier>.
Result<std::filesystem::path> legacy_data_dir();

// <folder of the executable>/resources when that is a folder.
std::optional<std::filesystem::path> resource_dir();

// The repository's source folder, compiled in; development runs find `../.env` and `../python` beside it.
std::filesystem::path development_root_dir();

// The interpreter of the installed Python environment, relative to the runtime root.
std::filesystem::path runtime_python_relative_path();

// The home of the Python environment the interpreter belongs to: its folder or that folder's parent,
// whichever holds lib/python3.*/encodings; absent when neither does.
std::optional<std::filesystem::path> python_home_dir(std::filesystem::path const& interpreter);

} // namespace qv
