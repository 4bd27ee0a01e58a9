#include "state/legacy_migration.h"

#include "db/database.h"
#include "platform/paths/app_folders.h"
#include "platform/paths/file_ops.h"
#include "platform/paths/path_helpers.h"
#include "platform/text.h"

#include <fmt/format.h>
#include <string_view>

namespace qv {

namespace fs = std::filesystem;

namespace {

struct StoredPathColumn {
    std::string_view table;
    std::string_view column;
};

constexpr StoredPathColumn stored_path_columns[] = {
    {"translation_tasks", "source_path"},
    {"translation_tasks", "inpainted_path"},
    {"translation_tasks", "project_json_path"},
    {"translation_tasks", "work_dir"},
    {"translation_tasks", "original_path"},
    {"translation_tasks", "output_dir"},
    {"translation_tasks", "output_path"},
    {"projects", "project_json_path"},
    {"projects", "source_image_path"},
    {"projects", "work_dir"},
};

Result<void> copy_missing_task_folders(fs::path const& legacy_tasks, fs::path const& data_tasks)
{
    TRY(create_dirs(data_tasks));
    std::error_code code;
    // Unreadable legacy entries are left behind rather than stopping the start.
    for (auto it = fs::directory_iterator(legacy_tasks, code); !code && it != fs::directory_iterator();
         it.increment(code)) {
        std::error_code entry_code;
        if (!fs::is_directory(it->symlink_status(entry_code)) || entry_code)
            continue;
        fs::path const destination = data_tasks / it->path().filename();
        if (fs::symlink_status(destination, entry_code).type() != fs::file_type::not_found)
            continue;
        TRY(copy_dir_recursive(it->path(), destination));
    }
    return {};
}

} // namespace

Result<void> migrate_legacy_data_dir(fs::path const& legacy_dir, fs::path const& data_dir)
{
    if (is_path_within(legacy_dir, data_dir) && is_path_within(data_dir, legacy_dir))
        return {};
    std::error_code ignored;
    if (fs::is_regular_file(data_dir / "app.db", ignored))
        TRY(rewrite_stored_paths(data_dir / "app.db", legacy_dir, data_dir));
    if (fs::is_directory(legacy_dir / "tasks", ignored))
        TRY(copy_missing_task_folders(legacy_dir / "tasks", data_dir / "tasks"));
    return {};
}

Result<void> rewrite_stored_paths(fs::path const& db_file, fs::path const& old_prefix, fs::path const& new_prefix)
{
    std::string const old_text = path_text(old_prefix);
    std::string const new_text = path_text(new_prefix);
    if (old_text == new_text)
        return {};
    // Opening brings a database of an older version up to the current columns first, so every
    // rewritten column exists.
    Database database = TRY(Database::open(db_file));
    // Only a leading old prefix, ending at a folder boundary, is rewritten, and never in a path
    // that already lies in the new folder: when the new folder lies inside the old one, such a
    // path would otherwise gain one more level at every start.
    for (auto const& [table, column] : stored_path_columns) {
        auto statement = TRY(database.prepare(fmt::format(
            "UPDATE {0} SET {1} = ?2 || substr({1}, length(?1) + 1) "
            "WHERE ({1} = ?1 OR substr({1}, 1, length(?1) + 1) = ?1 || '/') "
            "AND NOT ({1} = ?2 OR substr({1}, 1, length(?2) + 1) = ?2 || '/')",
            table, column)));
        TRY(statement.bind_values(old_text, new_text));
        TRY(statement.run());
    }
    return {};
}

fs::path remap_legacy_app_data_path(fs::path const& path, fs::path const& data_dir)
{
    auto const legacy_root = legacy_data_dir();
    if (!legacy_root.ok())
        return path;
    std::string const key = path_compare_key(path);
    std::string const root_key = path_compare_key(legacy_root.value());
    if (key == root_key)
        return data_dir;
    if (!key.starts_with(root_key + '\\'))
        return path;
    fs::path mapped = data_dir;
    std::string_view rest = std::string_view(key).substr(root_key.size() + 1);
    while (!rest.empty()) {
        auto const separator = rest.find('\\');
        std::string_view const piece = rest.substr(0, separator);
        if (!piece.empty())
            mapped /= fs::path(std::string(piece));
        if (separator == std::string_view::npos)
            break;
        rest.remove_prefix(separator + 1);
    }
    return mapped;
}

} // namespace qv
