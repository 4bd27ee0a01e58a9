/*
 * Opens the native file dialogs and converts between their paths and filters and the strings the
 * frontend uses. Cancelling the folder or save dialog gives an empty optional, so the caller can
 * tell it from a failure. Only saving also touches a file, after the user has chosen where.
 */
#include "commands/bodies/dialog_commands.h"

#include <fmt/format.h>

#include "commands/bodies/bytes.h"
#include "platform/paths/file_ops.h"
#include "platform/text.h"

namespace qv::bodies {

namespace {

FileFilter image_filter()
{
    return {"Images", {"png", "jpg", "jpeg", "gif", "webp", "bmp", "svg", "heic", "heif"}};
}

} // namespace

std::vector<std::string> pick_security_scoped_image_files(AppState&, Dialogs& dialogs, std::optional<bool> multiple)
{
    auto selection = multiple.value_or(true) ? FileSelection::Multiple : FileSelection::Single;
    std::vector<std::string> picked;
    // The answer is an empty list when the dialog returns no paths.
    for (auto const& path : dialogs.open_files({image_filter()}, selection))
        picked.push_back(path_text(path));
    return picked;
}

std::optional<std::string> pick_security_scoped_directory(AppState&, Dialogs& dialogs)
{
    auto folder = dialogs.pick_folder();
    if (!folder)
        return std::nullopt;
    return path_text(*folder);
}

std::vector<FileFilter> save_dialog_filters(std::vector<SaveDialogFilter> const& filters)
{
    std::vector<FileFilter> offered;
    for (auto const& filter : filters) {
        FileFilter entry {filter.name, {}};
        for (auto const& extension : filter.extensions) {
            // Drops every leading dot but no later one: "..png" becomes "png" and "tar.gz" stays.
            // An extension that is empty or only dots becomes an empty string, which still counts
            // as an entry, so its filter is kept by the check below.
            auto const first = extension.find_first_not_of('.');
            entry.extensions.push_back(first == std::string::npos ? std::string() : extension.substr(first));
        }
        if (!entry.extensions.empty())
            offered.push_back(std::move(entry));
    }
    return offered;
}

Result<std::optional<std::string>> save_security_scoped_bytes(AppState&, Dialogs& dialogs,
    std::vector<std::uint8_t> const& bytes, std::string const& default_name,
    std::optional<std::vector<SaveDialogFilter>> const& filters)
{
    auto chosen = dialogs.save_file(default_name, filters ? save_dialog_filters(*filters) : std::vector<FileFilter> {});
    // A successful result holding no path, so that cancelling is not shown as an error.
    if (!chosen)
        return std::optional<std::string> {};
    // The message names the chosen path as well as the reason, since the caller has not yet been
    // told the path.
    if (auto written = write_file_bytes(*chosen, byte_text(bytes)); !written.ok())
        return error(fmt::format("写入文件失败 ({}): {}", path_text(*chosen), written.error()));
    return std::optional<std::string> {path_text(*chosen)};
}

} // namespace qv::bodies
