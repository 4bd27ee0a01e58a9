#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "shell/core/front_end.h"
#include "shell/core/shell_app.h"
#include "../commands/fake_command_host.h"

namespace qv::testing {

class RecordingOpener final : public Opener {
public:
    Result<void> open_url(std::string const& url) override
    {
        opened.push_back(url);
        return {};
    }
    std::vector<std::string> opened;
};

// A front end without a display: run() only runs the setup hook; what the page changes is recorded.
class FakeFrontEnd final : public FrontEnd {
public:
    Result<void> run(ShellApp& app) override { return app.run_setup(); }
    Dialogs& dialogs() override { return scripted_dialogs; }
    Opener& opener() override { return recording_opener; }
    void set_window_title(std::string const& value) override { title = value; }
    void set_window_theme(std::optional<Theme> value) override { window_theme = value; }
    void set_app_theme(std::optional<Theme> value) override { app_theme = value; }

    ScriptedDialogs scripted_dialogs;
    RecordingOpener recording_opener;
    std::string title;
    std::optional<Theme> window_theme;
    std::optional<Theme> app_theme;
};

// An invoke handler over a few test commands, each run on the calling thread; `entries` must outlive it.
inline InvokeHandler invoke_handler_for(std::vector<CommandEntry> const& entries)
{
    return [&entries](CommandCall call, CommandHost& host) {
        for (auto const& entry : entries) {
            if (entry.name == call.name) {
                entry.invoke(call, host);
                return true;
            }
        }
        return false;
    };
}

// A table of plain bytes standing in for the embedded frontend.
class MemoryAssets final : public AssetSource {
public:
    std::optional<std::vector<std::uint8_t>> find(std::string_view key) const override
    {
        for (auto const& [name, content] : files) {
            if (name == key)
                return std::vector<std::uint8_t>(content.begin(), content.end());
        }
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> files;
};

// As the page's encodeURIComponent does it.
inline std::string encode_uri_component(std::string const& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace qv::testing
