#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qv {

// How the process shows the application: the window, or the HTTP server of serve mode.
struct RunOptions {
    enum class Mode { Window, Serve };
    Mode mode = Mode::Window;
    std::uint16_t port = 0;
    // Scripted dialogs and opener instead of the system's, for tests.
    std::optional<std::filesystem::path> dialog_script;
    // The window's first page instead of the home page: a path of the page's own origin.
    std::optional<std::string> start_route;
};

// Builds the application on the shell (opener and dialog plugins, the setup hook, the window-event
// listener, the command dispatcher), builds its context on a thread with an 8 MiB stack, and runs
// the event loop until the application ends. Returns the process's exit code; a failure is
// reported on standard error.
int run(RunOptions const& options);

} // namespace qv
