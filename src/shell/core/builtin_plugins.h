#pragma once

#include <memory>

#include "shell/core/shell_plugin.h"

namespace qv {

// Always present: the application's name, version and theme, and the window's title and theme.
std::unique_ptr<ShellPlugin> make_app_plugin();
std::unique_ptr<ShellPlugin> make_window_plugin();

// Added by the application: native message boxes, and opening addresses in the system's handler
// (within the opener scope), with clicks on links that open a new page sent to it.
std::unique_ptr<ShellPlugin> make_dialog_plugin();
std::unique_ptr<ShellPlugin> make_opener_plugin();

} // namespace qv
