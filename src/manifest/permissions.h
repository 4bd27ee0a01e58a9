#pragma once

#include <span>
#include <string_view>

namespace qv {

// Where a call from the page comes from. Only the application's own pages get grants.
enum class PageOrigin { Local, Remote };

// The shell operations the page may call, as "plugin.operation". Application commands are not in
// this table: they need no grant.
std::span<std::string_view const> granted_shell_operations();

// True when the operation is granted to the window with this label for a page of this origin.
bool is_operation_granted(std::string_view operation, std::string_view window_label, PageOrigin origin);

// The opener's scope: mailto:, tel:, http:// and https:// addresses only.
bool opener_scope_allows(std::string_view url);

} // namespace qv
