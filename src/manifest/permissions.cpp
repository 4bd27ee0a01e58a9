#include "manifest/permissions.h"

#include <algorithm>

#include "manifest/app_identity.h"

namespace qv {

namespace {

// What the frontend calls of the shell. The shell's other plugins (file system, menus, tray...)
// are not built, so nothing grants them.
constexpr std::string_view granted[] = {
    "app.name",
    "app.version",
    "app.set_app_theme",
    "window.set_title",
    "window.set_theme",
    "dialog.message",
    "opener.open_url",
};

constexpr std::string_view opener_prefixes[] = {"mailto:", "tel:", "http://", "https://"};

} // namespace

std::span<std::string_view const> granted_shell_operations() { return granted; }

bool is_operation_granted(std::string_view operation, std::string_view window_label, PageOrigin origin)
{
    if (origin != PageOrigin::Local || window_label != main_window_settings.label)
        return false;
    return std::find(std::begin(granted), std::end(granted), operation) != std::end(granted);
}

bool opener_scope_allows(std::string_view url)
{
    return std::any_of(std::begin(opener_prefixes), std::end(opener_prefixes),
        [&](std::string_view prefix) { return url.starts_with(prefix); });
}

} // namespace qv
