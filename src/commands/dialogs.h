#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // without dots
};

enum class FileSelection { Single, Multiple };

enum class MessageKind { Info, Warning, Error };

struct MessageBox {
    std::string title;
    std::string message;
    MessageKind kind = MessageKind::Info;
};

// Native dialogs, opened without an owner window, title or starting folder. Cancelling is an
// ordinary answer. A call blocks its thread until the user closes the dialog; front ends show
// the dialog on their own UI thread.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The chosen files in the dialog's order; empty when cancelled.
    virtual std::vector<std::filesystem::path> open_files(std::vector<FileFilter> const& filters,
        FileSelection selection) = 0;
    virtual std::optional<std::filesystem::path> pick_folder() = 0;
    virtual std::optional<std::filesystem::path> save_file(std::string const& suggested_name,
        std::vector<FileFilter> const& filters) = 0;
    virtual void show_message(MessageBox const& message) = 0;
};

} // namespace qv
