#pragma once

#include "commands/dialogs.h"

namespace qv {

// Where no dialog can be shown (serve mode without a display or a script): every dialog is cancelled.
class CancellingDialogs final : public Dialogs {
public:
    std::vector<std::filesystem::path> open_files(std::vector<FileFilter> const&, FileSelection) override { return {}; }
    std::optional<std::filesystem::path> pick_folder() override { return std::nullopt; }
    std::optional<std::filesystem::path> save_file(std::string const&, std::vector<FileFilter> const&) override
    {
        return std::nullopt;
    }
    void show_message(MessageBox const&) override {}
};

} // namespace qv
