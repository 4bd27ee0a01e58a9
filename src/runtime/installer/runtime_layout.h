#pragma once

#include <filesystem>

#include "platform/result.h"
#include "state/app_paths.h"

namespace qv {

// A folder holds a runtime when it has the interpreter at envs/quorvin-translate/bin/python3, or a
// `helpers` folder with runtime.app/Contents/MacOS/services and worker. Fails with
// "runtime_bundle_layout_invalid".
Result<void> has_runtime_layout(std::filesystem::path const& folder);

// The staging folder itself when it has the layout, else the first of its immediate sub-folders
// (real folders, `.git`, `.github` and `__MACOSX` left out) in name order that has it.
Result<std::filesystem::path> find_runtime_root(std::filesystem::path const& staging_dir);

// Copies the runtime found at `root` into the data folder's `runtime` folder, links as links. For
// an `envs` runtime the installed interpreter is removed first and copied last, so that an install
// cut short never looks complete.
Result<void> install_runtime_files(AppPaths const& paths, std::filesystem::path const& root);

// Removes a staging folder, first giving its owner write permission on everything below it (links
// are not followed). Fails with "无法清理临时解压目录 {}: {}" when the folder stays.
Result<void> remove_staging_dir(std::filesystem::path const& folder);

} // namespace qv
