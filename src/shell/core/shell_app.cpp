#include "shell/core/shell_app.h"

#include "commands/command_errors.h"
#include "commands/command_result.h"
#include "platform/json/strict_json.h"
#include "shell/core/app_scheme.h"
#include "shell/core/builtin_plugins.h"
#include "shell/core/front_end.h"
#include "state/app_state.h"

namespace qv {

ShellApp::ShellApp(Parts parts, FrontEnd& front_end)
    : m_parts(std::move(parts))
    , m_front_end(front_end)
{
    m_parts.plugins.insert(m_parts.plugins.begin(), make_window_plugin());
    m_parts.plugins.insert(m_parts.plugins.begin(), make_app_plugin());
}

// The threads end before the parts they use.
ShellApp::~ShellApp() = default;

std::shared_ptr<AppState> ShellApp::app_state() { return m_states.find<AppState>(); }

Dialogs& ShellApp::dialogs() { return m_front_end.dialogs(); }

void ShellApp::run_async(std::function<void()> work) { m_async_pool.post(std::move(work)); }

void ShellApp::run_scheme_work(std::function<void()> work) { m_scheme_thread.post(std::move(work)); }

Result<void> ShellApp::run_setup()
{
    if (!m_parts.setup)
        return {};
    return m_parts.setup(*this);
}

void ShellApp::emit_window_event(WindowEvent event)
{
    for (auto const& listener : m_parts.window_listeners)
        listener(*this, event);
}

void ShellApp::handle_message(std::string_view message, PageContext const& page, std::function<void(std::string)> reply)
{
    auto parsed = parse_json_strict(message, ByteArrays::AsBinary);
    if (!parsed.ok())
        return reply(reply_err(parsed.error()));
    auto envelope = parsed.release_value();
    if (!envelope.is_object())
        return reply(reply_err("a shell message is an object"));
    auto args = envelope.contains("args") ? envelope["args"] : nlohmann::json::object();

    if (auto plugin = envelope.find("plugin"); plugin != envelope.end()) {
        if (!plugin->is_string())
            return reply(reply_err("`plugin` is not a string"));
        return call_plugin(plugin->get<std::string>(), args, page, reply);
    }

    auto cmd = envelope.find("cmd");
    if (cmd == envelope.end() || !cmd->is_string())
        return reply(reply_err("a shell message names a `cmd` or a `plugin`"));
    CommandCall call;
    call.name = cmd->get<std::string>();
    if (auto raw = envelope.find("rawArgs"); raw != envelope.end()) {
        auto bytes = read_json_bytes(*raw);
        if (!bytes.ok())
            return reply(reply_err(bytes.error()));
        call.arguments = bytes.release_value();
    } else {
        call.arguments = std::move(args);
    }
    call.responder = [reply](CommandReply answer) { reply(std::move(answer.text)); };
    m_command_thread.post([this, call = std::move(call), reply]() mutable {
        auto name = call.name;
        if (!m_parts.invoke || !m_parts.invoke(std::move(call), *this))
            reply(reply_err(command_not_found_error(name)));
    });
}

void ShellApp::call_plugin(std::string const& operation, nlohmann::json const& args, PageContext const& page,
    std::function<void(std::string)> const& reply)
{
    if (!is_operation_granted(operation, page.window_label, page.origin))
        return reply(reply_err(shell_operation_not_allowed(operation)));
    auto dot = operation.find('.');
    auto plugin_name = std::string_view(operation).substr(0, dot);
    for (auto const& plugin : m_parts.plugins) {
        if (plugin->name() != plugin_name)
            continue;
        auto result = plugin->call(*this, operation, args);
        return reply(result.ok() ? reply_ok(write_json_text(result.value())) : reply_err(result.error()));
    }
    reply(reply_err(shell_operation_not_found(operation)));
}

SchemeResponse ShellApp::serve_app(std::string_view url_path) const
{
    if (!m_parts.context.assets)
        return {404, "text/plain", "asset not found: index.html", {}};
    return serve_app_asset(*m_parts.context.assets, url_path);
}

SchemeResponse ShellApp::serve_asset(AssetRequest const& request) const
{
    return serve_local_asset(m_parts.context.asset_scope, request);
}

std::string ShellApp::page_script(
    std::string_view send_function, std::string_view asset_base, std::vector<std::string> const& languages) const
{
    // Typed arrays and buffers travel as arrays of numbers, the only form bytes take on the wire.
    std::string script = R"JS((() => {
  if (window.__QUORVIN_SHELL__) return;
  const send = )JS" + std::string(send_function) + R"JS(;
  const toWire = (key, value) => {
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (ArrayBuffer.isView(value) && !(value instanceof DataView)) return Array.from(value);
    return value;
  };
  const call = (envelope) => send(JSON.stringify(envelope, toWire)).then((text) => {
    const reply = JSON.parse(text);
    if ('err' in reply) throw reply.err;
    return reply.ok;
  });
  const isBytes = (value) => value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  Object.defineProperty(window, '__QUORVIN_SHELL__', {
    value: Object.freeze({
      invoke: (cmd, args = {}) => call(isBytes(args) ? { cmd, rawArgs: args } : { cmd, args }),
      plugin: (op, args = {}) => call({ plugin: op, args }),
      assetBase: )JS" + write_json_text(nlohmann::json(asset_base)) + R"JS(,)JS"
        + (languages.empty() ? "" : "\n      languages: Object.freeze(" + write_json_text(nlohmann::json(languages)) + "),")
        + R"JS(
    }),
  });
})();
)JS";
    for (auto const& plugin : m_parts.plugins)
        script += plugin->init_script();
    return script;
}

ShellBuilder& ShellBuilder::plugin(std::unique_ptr<ShellPlugin> plugin)
{
    m_parts.plugins.push_back(std::move(plugin));
    return *this;
}

ShellBuilder& ShellBuilder::setup(SetupHook hook)
{
    m_parts.setup = std::move(hook);
    return *this;
}

ShellBuilder& ShellBuilder::on_window_event(WindowEventListener listener)
{
    m_parts.window_listeners.push_back(std::move(listener));
    return *this;
}

ShellBuilder& ShellBuilder::invoke_handler(InvokeHandler handler)
{
    m_parts.invoke = std::move(handler);
    return *this;
}

Result<void> ShellBuilder::run(AppContext context, FrontEnd& front_end)
{
    m_parts.context = std::move(context);
    ShellApp app(std::move(m_parts), front_end);
    return front_end.run(app);
}

} // namespace qv
