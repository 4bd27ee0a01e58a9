#include "platform/paths/path_helpers.h"

#include "platform/os_error.h"
#include "platform/text.h"

#include <algorithm>
#include <vector>

namespace qv {

namespace fs = std::filesystem;

namespace {

// The components that name something: a trailing separator's empty piece and `.` are dropped.
std::vector<fs::path> named_components(fs::path const& path)
{
    std::vector<fs::path> components;
    for (auto const& component : path) {
        if (!component.empty() && component != ".")
            components.push_back(component);
    }
    return components;
}

Result<void> copy_entry(fs::directory_entry const& entry, fs::path const& destination)
{
    std::error_code code;
    auto const status = entry.symlink_status(code);
    if (code)
        return error(os_error_text(code));
    if (fs::is_directory(status))
        return copy_dir_recursive(entry.path(), destination);
    // Writing through a link left at the destination could land outside the target tree.
    std::error_code ignored;
    if (fs::is_symlink(fs::symlink_status(destination, ignored)) || fs::is_symlink(status)) {
        fs::remove(destination, code);
        if (code)
            return error(os_error_text(code));
    }
    if (fs::is_symlink(status))
        fs::copy_symlink(entry.path(), destination, code);
    else
        fs::copy_file(entry.path(), destination, fs::copy_options::overwrite_existing, code);
    if (code)
        return error(os_error_text(code));
    return {};
}

} // namespace

Result<void> copy_dir_recursive(fs::path const& source, fs::path const& target)
{
    std::error_code code;
    fs::create_directories(target, code);
    if (code)
        return error(os_error_text(code));
    fs::directory_iterator it(source, code);
    while (true) {
        if (code)
            return error(os_error_text(code));
        if (it == fs::directory_iterator())
            return {};
        TRY(copy_entry(*it, target / it->path().filename()));
        it.increment(code);
    }
}

std::string path_text_without_verbatim(fs::path const& path) { return path_text(path); }

std::string canonical_path_text(fs::path const& path)
{
    std::error_code code;
    fs::path const canonical = fs::canonical(path, code);
    return path_text(code ? path : canonical);
}

std::string path_compare_key(fs::path const& path)
{
    std::string key = path_text(path);
    std::replace(key.begin(), key.end(), '/', '\\');
    while (!key.empty() && key.back() == '\\')
        key.pop_back();
    return key;
}

bool is_path_within(fs::path const& folder, fs::path const& path)
{
    auto const folder_parts = named_components(folder);
    auto const path_parts = named_components(path);
    return path_parts.size() >= folder_parts.size()
        && std::equal(folder_parts.begin(), folder_parts.end(), path_parts.begin());
}

bool has_parent_component(fs::path const& path)
{
    return std::any_of(path.begin(), path.end(), [](fs::path const& component) { return component == ".."; });
}

} // namespace qv
