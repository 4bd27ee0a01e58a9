#pragma once

#include <optional>
#include <string>

#include "commands/dialogs.h"
#include "platform/result.h"

namespace qv {

class ShellApp;

enum class Theme { Light, Dark };

// Opens addresses in the system's default handler.
class Opener {
public:
    virtual ~Opener() = default;
    virtual Result<void> open_url(std::string const& url) = 0;
};

// A way of showing the application: the GTK window or the HTTP server of serve mode. The core
// drives both the same way.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // Runs the event loop on this thread until the application ends. When the loop is ready the
    // front end creates the main window, calls app.run_setup() (an error ends the run with it) and
    // only then starts delivering calls from the page.
    virtual Result<void> run(ShellApp& app) = 0;

    virtual Dialogs& dialogs() = 0;
    virtual Opener& opener() = 0;

    // Window and application theme changes from the page; nothing is the system's theme.
    virtual void set_window_title(std::string const& title) = 0;
    virtual void set_window_theme(std::optional<Theme> theme) = 0;
    virtual void set_app_theme(std::optional<Theme> theme) = 0;
};

} // namespace qv
