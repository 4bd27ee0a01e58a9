#pragma once

#include <memory>
#include <string>

#include "commands/dialogs.h"
#include "manifest/app_context.h"
#include "platform/result.h"
#include "shell/core/front_end.h"
#include "shell/core/shell_app.h"

namespace qv {

// What this build can show: with the GTK window (window_mode_gtk.cpp) or without (window_mode_none.cpp).

// The page's dialogs and opener; a null one is the system's own.
struct ShellServices {
    std::unique_ptr<Dialogs> dialogs;
    std::unique_ptr<Opener> opener;
};

// Runs the application in the main window until it is closed. The window opens on `start_route`
// (a path of the page's own origin) when it is not empty, else on the home page.
Result<void> run_window(ShellBuilder& builder, AppContext context, ShellServices services, std::string start_route);

// Native dialogs for serve mode when a display is available; cancelling dialogs otherwise.
std::unique_ptr<Dialogs> make_display_dialogs();

} // namespace qv
