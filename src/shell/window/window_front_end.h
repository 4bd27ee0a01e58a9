#pragma once

#include <filesystem>
#include <optional>

#include "shell/core/front_end.h"
#include "shell/core/system_opener.h"
#include "shell/window/gtk_dialogs.h"

typedef struct _GtkWidget GtkWidget;

namespace qv {

// The main window on GTK 3 and WebKitGTK: the page under app://localhost/, local files under
// asset://localhost/, the bridge as a script-message handler with replies that serves only the
// application's own page in the main frame. The web data (local storage) persists in `web_data_dir`.
class WindowFrontEnd final : public FrontEnd {
public:
    explicit WindowFrontEnd(std::filesystem::path web_data_dir) : m_web_data_dir(std::move(web_data_dir)) {}

    Result<void> run(ShellApp& app) override;

    Dialogs& dialogs() override { return m_dialogs; }
    Opener& opener() override { return m_opener; }
    void set_window_title(std::string const& title) override;
    void set_window_theme(std::optional<Theme> theme) override;
    void set_app_theme(std::optional<Theme> theme) override;

private:
    std::filesystem::path m_web_data_dir;
    GtkDialogs m_dialogs;
    SystemOpener m_opener;
    GtkWidget* m_window = nullptr;
    std::optional<bool> m_system_prefers_dark;
};

} // namespace qv
