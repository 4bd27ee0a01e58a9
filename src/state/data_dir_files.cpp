#include "state/data_dir_files.h"

#include "platform/os_error.h"
#include "platform/paths/file_io.h"
#include "platform/paths/path_helpers.h"
#include "platform/text.h"
#include "state/legacy_migration.h"

#include <cerrno>
#include <fmt/format.h>
#include <vector>

namespace qv {

namespace fs = std::filesystem;

namespace {

// Existence without following a final link: a dangling link exists, and resolving it then fails
// instead of letting a write land wherever it points.
bool exists_without_following(fs::path const& path)
{
    std::error_code ignored;
    auto const type = fs::symlink_status(path, ignored).type();
    return type != fs::file_type::not_found && type != fs::file_type::none;
}

std::string outside_refusal(fs::path const& path)
{
    return fmt::format("不允许访问数据目录外的路径: {}", path_text(path));
}

// A path that does not exist yet, resolved through its deepest existing folder.
Result<fs::path> resolve_missing(fs::path const& mapped)
{
    std::vector<fs::path> parts;
    for (auto const& component : mapped.relative_path()) {
        if (!component.empty() && component != ".")
            parts.push_back(component);
    }
    if (parts.empty() || parts.back() == "..")
        return error(fmt::format("无效路径: {}", path_text(mapped)));
    // The deepest existing folder is resolved by the file system; the folders below it are new.
    std::size_t existing_count = parts.size() - 1;
    fs::path existing = mapped.root_path();
    for (std::size_t i = 0; i < existing_count; ++i)
        existing /= parts[i];
    while (existing_count > 0 && !exists_without_following(existing)) {
        --existing_count;
        existing = existing.parent_path();
    }
    fs::path resolved;
    for (std::size_t i = existing_count; i + 1 < parts.size(); ++i) {
        // `..` inside folders that do not exist cannot be resolved by the file system.
        if (parts[i] == "..")
            return error(outside_refusal(mapped));
        resolved /= parts[i];
    }
    std::error_code code;
    fs::path const canonical = fs::canonical(existing, code);
    if (code)
        return error(dir_access_error_text(existing, code));
    return canonical / resolved / parts.back();
}

} // namespace

bool is_path_inside_dir(fs::path const& root, fs::path const& path)
{
    fs::path const mapped = remap_legacy_app_data_path(path, root);
    if (!mapped.is_absolute())
        return false;
    if (is_path_within(root, mapped))
        return true;
    std::error_code code;
    fs::path const canonical_root = fs::canonical(root, code);
    if (code)
        return false;
    if (is_path_within(canonical_root, mapped))
        return true;
    fs::path const canonical_path = fs::canonical(mapped, code);
    return !code && is_path_within(canonical_root, canonical_path);
}

Result<fs::path> resolve_data_dir_path(fs::path const& data_dir, fs::path const& path)
{
    fs::path const mapped = remap_legacy_app_data_path(path, data_dir);
    if (!mapped.is_absolute())
        return error(fmt::format("需要绝对路径: {}", path_text(mapped)));
    std::error_code code;
    fs::path const canonical_data_dir = fs::canonical(data_dir, code);
    if (code)
        return error(fmt::format("无法解析应用数据目录: {}", os_error_text(code)));

    fs::path candidate;
    if (exists_without_following(mapped)) {
        candidate = fs::canonical(mapped, code);
        if (code)
            return error(fmt::format("无法访问路径 {}: {}", path_text(mapped), os_error_text(code)));
    } else {
        candidate = TRY(resolve_missing(mapped));
    }
    if (!is_path_within(canonical_data_dir, candidate) && !is_path_within(data_dir, candidate))
        return error(outside_refusal(mapped));
    return candidate;
}

Result<void> read_file_in_data_dir(fs::path const& data_dir, fs::path const& path, ByteSink& sink)
{
    fs::path const resolved = TRY(resolve_data_dir_path(data_dir, path));
    std::error_code code;
    if (!fs::is_regular_file(resolved, code))
        return error(fmt::format("文件不存在: {}", path_text(resolved)));
    if (!read_file_into(resolved, sink, code))
        return error(fmt::format("读取文件失败 ({}): {}", path_text(resolved), os_error_text(code)));
    return {};
}

Result<void> write_file_in_data_dir(fs::path const& data_dir, fs::path const& path, std::string_view bytes)
{
    fs::path const resolved = TRY(resolve_data_dir_path(data_dir, path));
    if (resolved.has_parent_path()) {
        std::error_code code;
        fs::create_directories(resolved.parent_path(), code);
        if (code)
            return error(fmt::format("创建目录失败 ({}): {}", path_text(resolved.parent_path()), os_error_text(code)));
    }
    auto const written = write_file_bytes(resolved, bytes);
    if (!written.ok())
        return error(fmt::format("写入文件失败 ({}): {}", path_text(resolved), written.error()));
    return {};
}

std::string dir_access_error_text(fs::path const& folder, std::error_code const& error)
{
    return fmt::format("无法访问目录 {}: {}", path_text(folder), os_error_text(error));
}

std::string file_read_error(fs::path const& path, std::error_code const& error)
{
    int const value = error.value();
    bool const system_settings = (error.category() == std::system_category()
                                     || error.category() == std::generic_category())
        && (value == ENOENT || value == ENOTDIR || value == EACCES || value == EPERM);
    return fmt::format("{}: 无法读取文件 {} ({})", system_settings ? "FILE_ACCESS_SYSTEM_SETTINGS" : "FILE_ACCESS_RETRY",
        path_text(path), os_error_text(error));
}

} // namespace qv
