#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "shell/core/front_end.h"

typedef struct _GtkWidget GtkWidget;

namespace qv {

// The main window on GTK 3 and WebKitGTK: the page under app://localhost/, local files under
// asset://localhost/, the bridge as a script-message handler with replies that serves only the
// application's own page in the main frame. The web data (local storage) persists in `web_data_dir`.
// The page starts on `start_route` (a path of its own origin, checked by the caller) or, when empty,
// on the home page.
class WindowFrontEnd final : public FrontEnd {
public:
    WindowFrontEnd(std::filesystem::path web_data_dir, std::unique_ptr<Dialogs> dialogs, std::unique_ptr<Opener> opener,
        std::string start_route)
        : m_web_data_dir(std::move(web_data_dir))
        , m_dialogs(std::move(dialogs))
        , m_opener(std::move(opener))
        , m_start_route(std::move(start_route))
    {
    }

    Result<void> run(ShellApp& app) override;

    Dialogs& dialogs() override { return *m_dialogs; }
    Opener& opener() override { return *m_opener; }
    void set_window_title(std::string const& title) override;
    void set_window_theme(std::optional<Theme> theme) override;
    void set_app_theme(std::optional<Theme> theme) override;

private:
    std::filesystem::path m_web_data_dir;
    std::unique_ptr<Dialogs> m_dialogs;
    std::unique_ptr<Opener> m_opener;
    std::string m_start_route;
    GtkWidget* m_window = nullptr;
    std::optional<bool> m_system_prefers_dark;
};

} // namespace qv
