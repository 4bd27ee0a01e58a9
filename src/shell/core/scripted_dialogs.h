#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "commands/dialogs.h"

namespace qv {

// Dialogs answered from a JSON file instead of a person, for tests of serve mode:
//   {"openFiles": [["/a.png", "/b.png"], []], "pickFolder": ["/out", null], "saveFile": ["/x.png"]}
// The n-th call of a kind takes the n-th answer of its list (null or an empty list is a cancel);
// past the end of the list, or when the file cannot be read, every dialog is cancelled. The file
// is read again at each call, so a test may rewrite it between calls. Message boxes are answered
// at once. Every call is appended as one JSON line to `<file>.log` so a test can see what was asked.
class ScriptedDialogs final : public Dialogs {
public:
    explicit ScriptedDialogs(std::filesystem::path script) : m_script(std::move(script)) {}

    std::vector<std::filesystem::path> open_files(std::vector<FileFilter> const& filters, FileSelection selection) override;
    std::optional<std::filesystem::path> pick_folder() override;
    std::optional<std::filesystem::path> save_file(std::string const& suggested_name,
        std::vector<FileFilter> const& filters) override;
    void show_message(MessageBox const& message) override;

private:
    struct Answer;
    Answer next_answer(std::string const& kind, std::string const& log_line);

    std::filesystem::path m_script;
    std::mutex m_mutex;
    std::map<std::string, std::size_t> m_calls;
};

} // namespace qv
