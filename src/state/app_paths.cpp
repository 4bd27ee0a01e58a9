#include "state/app_paths.h"

#include "platform/os_error.h"
#include "platform/paths/app_folders.h"
#include "platform/paths/file_io.h"
#include "platform/paths/file_ops.h"
#include "platform/paths/path_helpers.h"
#include "platform/text.h"
#include "state/app_version.h"
#include "state/legacy_migration.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace qv {

namespace fs = std::filesystem;

namespace {

std::mutex g_paths_write_lock;
AppPaths g_paths;
std::atomic<bool> g_paths_set = false;

fs::path setup_skipped_marker(fs::path const& data_dir) { return data_dir / "runtime_setup_skipped"; }

bool is_fresh_copy(fs::path const& target)
{
    std::error_code ignored;
    if (!fs::is_directory(target / "pipeline", ignored) || !fs::is_regular_file(target / "pipeline/image_io.py", ignored))
        return false;
    auto const marker = read_file_bytes(target / ".bundle-source-version");
    return marker.ok() && is_valid_utf8(marker.value()) && trim(marker.value()) == bundled_python_version_text();
}

} // namespace

fs::path AppPaths::runtime_root_dir() const { return data_dir / "runtime"; }

fs::path AppPaths::runtime_python_exe() const { return runtime_root_dir() / runtime_python_relative_path(); }

bool AppPaths::runtime_python_exists() const
{
    std::error_code ignored;
    return fs::is_regular_file(runtime_python_exe(), ignored);
}

bool AppPaths::is_runtime_setup_skipped() const
{
    std::error_code ignored;
    return fs::is_regular_file(setup_skipped_marker(data_dir), ignored);
}

Result<void> AppPaths::write_runtime_setup_skipped_marker(RuntimeSetupSkipped skipped) const
{
    fs::path const marker = setup_skipped_marker(data_dir);
    std::error_code code;
    if (skipped == RuntimeSetupSkipped::No) {
        fs::remove(marker, code);
        if (code)
            return error(os_error_text(code));
        return {};
    }
    TRY(create_dirs(marker.parent_path()));
    return write_file_bytes(marker, "1");
}

fs::path AppPaths::python_source_dir() const
{
    std::error_code ignored;
    if (resource_dir && fs::is_directory(*resource_dir / "python", ignored))
        return *resource_dir / "python";
    return dev_root / ".." / "python";
}

Result<fs::path> AppPaths::bundled_python_dir() const
{
    return stage_bundled_python(python_source_dir(), data_dir / "bundled-python");
}

std::optional<fs::path> AppPaths::editor_fonts_dir() const
{
    std::vector<fs::path> candidates;
    if (resource_dir)
        candidates.push_back(*resource_dir / "fonts" / "editor");
    std::error_code code;
    fs::path development_fonts = dev_root / ".." / "frontend" / "public" / "fonts" / "editor";
    if (fs::path canonical = fs::canonical(development_fonts, code); !code)
        development_fonts = canonical;
    candidates.push_back(development_fonts);
    for (auto const& candidate : candidates) {
        if (fs::is_directory(candidate, code))
            return candidate;
    }
    return std::nullopt;
}

Result<void> init_app_paths()
{
    fs::path const legacy_dir = TRY(legacy_data_dir());
    fs::path const data_dir = TRY(data_root_dir());
    TRY(migrate_legacy_data_dir(legacy_dir, data_dir));
    return set_app_paths(AppPaths {data_dir, development_root_dir(), resource_dir()});
}

Result<void> set_app_paths(AppPaths paths)
{
    std::lock_guard guard(g_paths_write_lock);
    if (g_paths_set.load(std::memory_order_acquire))
        return error("app paths already initialized");
    g_paths = std::move(paths);
    g_paths_set.store(true, std::memory_order_release);
    return {};
}

Result<AppPaths const*> app_paths()
{
    if (!g_paths_set.load(std::memory_order_acquire))
        return error("app paths not initialized");
    return &g_paths;
}

Result<fs::path> app_data_dir() { return TRY(app_paths())->data_dir; }

std::string bundled_python_version_text() { return std::string(app_version()) + "+inpaint-fullframe-512-v1"; }

Result<fs::path> stage_bundled_python(fs::path const& source, fs::path const& target)
{
    // Two threads finding a stale copy at once would delete each other's half-made copy.
    static std::mutex staging_lock;
    std::lock_guard guard(staging_lock);
    if (is_fresh_copy(target))
        return target;
    std::error_code code;
    fs::remove_all(target, code);
    if (code)
        return error(os_error_text(code));
    TRY(copy_dir_recursive(source, target));
    TRY(write_file_bytes(target / ".bundle-source-version", bundled_python_version_text()));
    return target;
}

} // namespace qv
