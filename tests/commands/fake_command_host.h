#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "commands/command_call.h"
#include "commands/command_host.h"
#include "state/app_state.h"

namespace qv::testing {

// Dialogs that answer what the test put in, and count how often they were asked.
class ScriptedDialogs final : public Dialogs {
public:
    std::vector<std::filesystem::path> open_files(std::vector<FileFilter> const&, FileSelection) override
    {
        ++calls;
        return files;
    }
    std::optional<std::filesystem::path> pick_folder() override
    {
        ++calls;
        return folder;
    }
    std::optional<std::filesystem::path> save_file(std::string const&, std::vector<FileFilter> const&) override
    {
        ++calls;
        return folder;
    }
    void show_message(MessageBox const&) override { ++calls; }

    std::vector<std::filesystem::path> files;
    std::optional<std::filesystem::path> folder;
    int calls = 0;
};

// A command host without a shell: the state is whatever the test registers, asynchronous work
// waits in a list until the test runs it.
class FakeCommandHost final : public CommandHost {
public:
    std::shared_ptr<AppState> app_state() override { return state; }
    Dialogs& dialogs() override { return scripted_dialogs; }
    void run_async(std::function<void()> work) override { pending.push_back(std::move(work)); }

    void run_pending()
    {
        auto work = std::move(pending);
        pending.clear();
        for (auto& item : work)
            item();
    }

    std::shared_ptr<AppState> state;
    ScriptedDialogs scripted_dialogs;
    std::vector<std::function<void()>> pending;
};

// Collects the replies of calls made with it.
struct ReplyLog {
    std::vector<CommandReply> replies;

    std::function<void(CommandReply)> responder()
    {
        return [this](CommandReply reply) { replies.push_back(std::move(reply)); };
    }
};

} // namespace qv::testing
