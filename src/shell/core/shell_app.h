#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_call.h"
#include "commands/command_host.h"
#include "manifest/app_context.h"
#include "manifest/permissions.h"
#include "platform/result.h"
#include "shell/core/asset_protocol.h"
#include "shell/core/scheme_response.h"
#include "shell/core/shell_plugin.h"
#include "shell/core/state_registry.h"
#include "shell/core/task_runner.h"

namespace qv {

class FrontEnd;

enum class WindowEvent { CloseRequested, Destroyed };

class ShellApp;
using SetupHook = std::function<Result<void>(ShellApp&)>;
using WindowEventListener = std::function<void(ShellApp&, WindowEvent)>;
using InvokeHandler = std::function<bool(CommandCall, CommandHost&)>;

// Where a message from the page came from.
struct PageContext {
    std::string window_label;
    PageOrigin origin = PageOrigin::Remote;
};

// The running application as the shell holds it: context, managed state, plugins, the command
// thread, the asynchronous pool and the scheme thread. Front ends hand it the page's messages and scheme requests.
class ShellApp final : public CommandHost {
public:
    struct Parts {
        AppContext context;
        std::vector<std::unique_ptr<ShellPlugin>> plugins;
        SetupHook setup;
        std::vector<WindowEventListener> window_listeners;
        InvokeHandler invoke;
    };

    ShellApp(Parts parts, FrontEnd& front_end);
    ~ShellApp() override;

    std::shared_ptr<AppState> app_state() override;
    Dialogs& dialogs() override;
    void run_async(std::function<void()> work) override;

    StateRegistry& states() { return m_states; }
    AppContext const& context() const { return m_parts.context; }
    FrontEnd& front_end() { return m_front_end; }

    // Called once by the front end on its UI thread after it created the main window.
    Result<void> run_setup();
    // Delivered to every listener on the calling (UI) thread.
    void emit_window_event(WindowEvent event);

    // One message from the page: {"cmd": name, "args": {...}} (or "rawArgs": [bytes]) for an
    // application command, {"plugin": "window.set_title", "args": {...}} for a shell operation.
    // `reply` gets {"ok": result} or {"err": "text"} exactly once, from any thread.
    void handle_message(std::string_view message, PageContext const& page, std::function<void(std::string)> reply);

    SchemeResponse serve_app(std::string_view url_path) const;
    SchemeResponse serve_asset(AssetRequest const& request) const;
    // Runs a scheme request's work (decompressing a file, reading one from disk) off the UI thread,
    // one request after another in the order they came.
    void run_scheme_work(std::function<void()> work);

    // The script that defines window.__QUORVIN_SHELL__ and the plugins' page scripts, for a
    // front end whose transport is `send_function` (a JS function: message text -> Promise of reply text).
    // `languages`, when given, are the user's languages in order, for a webview that shows the page
    // fewer of them than the user has.
    std::string page_script(std::string_view send_function, std::string_view asset_base,
        std::vector<std::string> const& languages = {}) const;

private:
    void call_plugin(std::string const& operation, nlohmann::json const& args, PageContext const& page,
        std::function<void(std::string)> const& reply);

    Parts m_parts;
    FrontEnd& m_front_end;
    StateRegistry m_states;
    TaskRunner m_command_thread {1};
    TaskRunner m_async_pool {4};
    TaskRunner m_scheme_thread {1};
};

// Collects what the application consists of, then runs it on a front end.
class ShellBuilder {
public:
    ShellBuilder& plugin(std::unique_ptr<ShellPlugin> plugin);
    ShellBuilder& setup(SetupHook hook);
    ShellBuilder& on_window_event(WindowEventListener listener);
    ShellBuilder& invoke_handler(InvokeHandler handler);

    // Returns when the event loop has ended.
    Result<void> run(AppContext context, FrontEnd& front_end);

private:
    ShellApp::Parts m_parts;
};

} // namespace qv
