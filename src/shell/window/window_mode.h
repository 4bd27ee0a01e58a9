#pragma once

#include <memory>

#include "commands/dialogs.h"
#include "manifest/app_context.h"
#include "platform/result.h"
#include "shell/core/shell_app.h"

namespace qv {

// What this build can show: with the GTK window (window_mode_gtk.cpp) or without (window_mode_none.cpp).

// Runs the application in the main window until it is closed.
Result<void> run_window(ShellBuilder& builder, AppContext context);

// Native dialogs for serve mode when a display is available; cancelling dialogs otherwise.
std::unique_ptr<Dialogs> make_display_dialogs();

} // namespace qv
