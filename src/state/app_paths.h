#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.h"

namespace qv {

enum class RuntimeSetupSkipped { No, Yes };

// The process-wide application paths, fixed once at start-up, and every path derived from them.
struct AppPaths {
    std::filesystem::path data_dir;
    std::filesystem::path dev_root;
    std::optional<std::filesystem::path> resource_dir;

    std::filesystem::path runtime_root_dir() const;
    // The installed interpreter; whether it exists is not tested.
    std::filesystem::path runtime_python_exe() const;
    bool runtime_python_exists() const;

    bool is_runtime_setup_skipped() const;
    // Yes writes the marker (replacing its content), No removes it; a missing marker is fine.
    Result<void> write_runtime_setup_skipped_marker(RuntimeSetupSkipped skipped) const;

    // The resource folder's `python` when it is a folder, else `../python` beside the development root.
    std::filesystem::path python_source_dir() const;
    // The staged copy of the Python code in the data folder, refreshed first when it is stale.
    Result<std::filesystem::path> bundled_python_dir() const;

    // The first existing folder of editor fonts: the resource folder's, then the development tree's.
    std::optional<std::filesystem::path> editor_fonts_dir() const;
};

// Finds the folders, creates the data folder, carries over the legacy per-user folder and records
// the paths. Fails with the first step's text, or "app paths already initialized".
Result<void> init_app_paths();

// Records the paths once for the life of the process; init_app_paths ends with this.
Result<void> set_app_paths(AppPaths paths);

// The recorded paths, or "app paths not initialized". Safe to read from any thread once set.
Result<AppPaths const*> app_paths();
Result<std::filesystem::path> app_data_dir();

// The version text that marks a staged copy as current: the application version and the tag of
// the models it expects.
std::string bundled_python_version_text();

// Copies `source` to `target` unless the copy there is current (its marker holds the version text
// and the pipeline is present). A refresh deletes the whole copy first.
Result<std::filesystem::path> stage_bundled_python(std::filesystem::path const& source,
    std::filesystem::path const& target);

} // namespace qv
