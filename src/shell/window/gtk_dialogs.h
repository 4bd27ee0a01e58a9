#pragma once

#include "commands/dialogs.h"

namespace qv {

// The native GTK dialogs, shown on the GTK thread whichever thread asks, without an owner window.
class GtkDialogs final : public Dialogs {
public:
    std::vector<std::filesystem::path> open_files(std::vector<FileFilter> const& filters, FileSelection selection) override;
    std::optional<std::filesystem::path> pick_folder() override;
    std::optional<std::filesystem::path> save_file(std::string const& suggested_name,
        std::vector<FileFilter> const& filters) override;
    void show_message(MessageBox const& message) override;
};

} // namespace qv
