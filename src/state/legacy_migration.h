#pragma once

#include <filesystem>

#include "platform/result.h"

namespace qv {

// Carries the legacy per-user folder over into the data folder at every start: stored paths in the
// data folder's app.db are rewritten, and task folders that exist only in the legacy folder are
// copied. Nothing in the legacy folder is moved or deleted.
Result<void> migrate_legacy_data_dir(std::filesystem::path const& legacy_dir, std::filesystem::path const& data_dir);

// Replaces the old prefix by the new one in every stored path column that starts with it.
Result<void> rewrite_stored_paths(std::filesystem::path const& db_file, std::filesystem::path const& old_prefix,
    std::filesystem::path const& new_prefix);

// A path under the legacy per-user folder, mapped to the same place in the data folder; any other
// path is returned unchanged.
std::filesystem::path remap_legacy_app_data_path(std::filesystem::path const& path,
    std::filesystem::path const& data_dir);

} // namespace qv
