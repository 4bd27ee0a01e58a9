#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/command_call.h"
#include "commands/command_host.h"
#include "db/project_record.h"
#include "db/task_record.h"
#include "state/app_state.h"

namespace qv::testing {

// Dialogs that answer what the test put in and remember what they were asked.
class RecordingDialogs final : public Dialogs {
public:
    std::vector<std::filesystem::path> open_files(std::vector<FileFilter> const& filters, FileSelection selection) override;
    std::optional<std::filesystem::path> pick_folder() override;
    std::optional<std::filesystem::path> save_file(std::string const& suggested_name,
        std::vector<FileFilter> const& filters) override;
    void show_message(MessageBox const&) override {}

    std::vector<std::filesystem::path> files;
    std::optional<std::filesystem::path> chosen;
    std::vector<FileFilter> last_filters;
    std::optional<FileSelection> last_selection;
    std::string last_suggested_name;
};

// Runs the asynchronous command's work on a thread of its own, as the shell's pool would.
class BodiesHost final : public CommandHost {
public:
    std::shared_ptr<AppState> app_state() override { return state; }
    Dialogs& dialogs() override { return recording_dialogs; }
    void run_async(std::function<void()> work) override;

    std::shared_ptr<AppState> state;
    RecordingDialogs recording_dialogs;
};

struct Reply {
    bool ok = false;
    nlohmann::json value; // the result, or the rejection text as a JSON string
    std::string text;     // the answer's JSON text as written
};

// The process-wide application paths of a test process: a private data folder and a resource
// folder whose Python code is the fakes beside this file; the interpreter is the system's Python.
std::filesystem::path const& test_data_dir();

// Every test gets an empty data folder and a fresh shared state; calls go through dispatch_command.
class CommandTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Reply call(std::string const& name, nlohmann::json arguments = nlohmann::json::object());
    // The result of a call that must succeed / the text of a call that must fail.
    nlohmann::json ok(std::string const& name, nlohmann::json arguments = nlohmann::json::object());
    std::string fails(std::string const& name, nlohmann::json arguments = nlohmann::json::object());

    AppState& state() { return *host.state; }
    std::filesystem::path const& data_dir() const { return test_data_dir(); }

    // Direct store access for setting a scene up and checking it.
    TranslationTask insert_task(std::string const& file_name = "page.png");
    void set_status(std::string const& id, TaskStatus status);
    // The task's project, made in the store without a cover render.
    ProjectRecord insert_project(TranslationTask const& task);
    TranslationTask stored_task(std::string const& id);
    bool task_exists(std::string const& id);
    void set_max_concurrent_tasks(int limit);
    // One running task and a limit of one: passes claim nothing while it holds the slot.
    TranslationTask hold_the_only_slot();

    BodiesHost host;
};

// A PNG-looking byte list for the JSON arguments.
nlohmann::json json_bytes(std::string_view bytes);

} // namespace qv::testing
