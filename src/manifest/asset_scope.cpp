#include "manifest/asset_scope.h"

#include <system_error>

#include "manifest/app_identity.h"
#include "platform/environment.h"
#include "platform/paths/app_folders.h"

namespace qv {

namespace {

std::optional<std::filesystem::path> resolve(std::filesystem::path const& path)
{
    std::error_code failure;
    auto resolved = std::filesystem::weakly_canonical(path, failure);
    if (failure)
        return std::nullopt;
    return resolved;
}

bool is_within(std::filesystem::path const& path, std::filesystem::path const& root)
{
    auto [root_end, path_end] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    if (root_end == root.end())
        return true;
    // A root written with a trailing separator ends in an empty component.
    return std::next(root_end) == root.end() && root_end->empty();
}

} // namespace

Result<std::filesystem::path> app_local_data_dir()
{
    if (auto xdg = env_var("XDG_DATA_HOME"); xdg && !xdg->empty() && std::filesystem::path(*xdg).is_absolute())
        return std::filesystem::path(*xdg) / app_identity.identifier;
    auto home = env_var("HOME");
    if (!home || home->empty())
        return error("no home folder");
    return std::filesystem::path(*home) / ".local" / "share" / app_identity.identifier;
}

AssetScope AssetScope::for_this_user()
{
    std::vector<std::filesystem::path> roots;
    if (auto data = data_dir_location(); data.ok())
        roots.push_back(data.value());
    if (auto legacy = legacy_data_dir(); legacy.ok())
        roots.push_back(legacy.value());
    if (auto local = app_local_data_dir(); local.ok())
        roots.push_back(local.value());
    if (auto resources = resource_dir())
        roots.push_back(*resources);
    return AssetScope(std::move(roots));
}

bool AssetScope::allows(std::filesystem::path const& path) const
{
    if (!path.is_absolute())
        return false;
    auto resolved = resolve(path);
    if (!resolved)
        return false;
    for (auto const& root : m_roots) {
        auto resolved_root = resolve(root);
        if (resolved_root && is_within(*resolved, *resolved_root))
            return true;
    }
    return false;
}

} // namespace qv
