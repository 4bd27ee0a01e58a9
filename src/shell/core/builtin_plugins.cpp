#include "shell/core/builtin_plugins.h"

#include <fmt/format.h>

#include "manifest/permissions.h"
#include "platform/json/json_read.h"
#include "shell/core/front_end.h"
#include "shell/core/shell_app.h"

namespace qv {

std::string shell_operation_not_allowed(std::string_view operation)
{
    return fmt::format("{} not allowed on window `main`", operation);
}

std::string shell_operation_not_found(std::string_view operation) { return fmt::format("{} not found", operation); }

namespace {

template <typename T>
Result<T> argument(nlohmann::json const& args, std::string_view key)
{
    static nlohmann::json const null_value;
    auto found = args.is_object() ? args.find(key) : args.end();
    auto read = read_json<T>(args.is_object() && found != args.end() ? *found : null_value);
    if (!read.ok())
        return error(fmt::format("invalid args `{}`: {}", key, read.error()));
    return read.release_value();
}

Result<std::optional<Theme>> theme_argument(nlohmann::json const& args)
{
    auto theme = TRY(argument<std::optional<std::string>>(args, "theme"));
    if (!theme)
        return std::optional<Theme> {};
    if (*theme == "light")
        return std::optional<Theme>(Theme::Light);
    if (*theme == "dark")
        return std::optional<Theme>(Theme::Dark);
    return error(fmt::format("unknown theme `{}`", *theme));
}

class AppPlugin final : public ShellPlugin {
public:
    std::string_view name() const override { return "app"; }
    Result<nlohmann::json> call(ShellApp& app, std::string_view operation, nlohmann::json const& args) override
    {
        if (operation == "app.name")
            return nlohmann::json(app.context().identity.product_name);
        if (operation == "app.version")
            return nlohmann::json(app.context().identity.version);
        if (operation == "app.set_app_theme") {
            app.front_end().set_app_theme(TRY(theme_argument(args)));
            return nlohmann::json();
        }
        return error(shell_operation_not_found(operation));
    }
};

class WindowPlugin final : public ShellPlugin {
public:
    std::string_view name() const override { return "window"; }
    Result<nlohmann::json> call(ShellApp& app, std::string_view operation, nlohmann::json const& args) override
    {
        if (operation == "window.set_title") {
            app.front_end().set_window_title(TRY(argument<std::string>(args, "title")));
            return nlohmann::json();
        }
        if (operation == "window.set_theme") {
            app.front_end().set_window_theme(TRY(theme_argument(args)));
            return nlohmann::json();
        }
        return error(shell_operation_not_found(operation));
    }
};

class DialogPlugin final : public ShellPlugin {
public:
    std::string_view name() const override { return "dialog"; }
    Result<nlohmann::json> call(ShellApp& app, std::string_view operation, nlohmann::json const& args) override
    {
        if (operation != "dialog.message")
            return error(shell_operation_not_found(operation));
        MessageBox box;
        box.message = TRY(argument<std::string>(args, "message"));
        box.title = TRY(argument<std::optional<std::string>>(args, "title")).value_or(std::string(app.context().identity.product_name));
        auto kind = TRY(argument<std::optional<std::string>>(args, "kind")).value_or("info");
        box.kind = kind == "error" ? MessageKind::Error : kind == "warning" ? MessageKind::Warning : MessageKind::Info;
        app.front_end().dialogs().show_message(box);
        return nlohmann::json();
    }
};

// Clicks with the primary button (no Meta or Alt) on web, e-mail or telephone links that would
// open a new page, or with Ctrl or Shift held, go to the system's handler instead.
constexpr char link_interception_script[] = R"JS(
document.addEventListener('click', (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
  if (!link) return;
  const url = new URL(link.href, window.location.href);
  if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
  if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
  event.preventDefault();
  window.__QUORVIN_SHELL__.plugin('opener.open_url', { url: url.href }).catch((e) => console.error(e));
}, true);
)JS";

class OpenerPlugin final : public ShellPlugin {
public:
    std::string_view name() const override { return "opener"; }
    std::string init_script() const override { return link_interception_script; }
    Result<nlohmann::json> call(ShellApp& app, std::string_view operation, nlohmann::json const& args) override
    {
        if (operation != "opener.open_url")
            return error(shell_operation_not_found(operation));
        auto url = TRY(argument<std::string>(args, "url"));
        if (!opener_scope_allows(url))
            return error(fmt::format("Not allowed to open url {}", url));
        TRY(app.front_end().opener().open_url(url));
        return nlohmann::json();
    }
};

} // namespace

std::unique_ptr<ShellPlugin> make_app_plugin() { return std::make_unique<AppPlugin>(); }
std::unique_ptr<ShellPlugin> make_window_plugin() { return std::make_unique<WindowPlugin>(); }
std::unique_ptr<ShellPlugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }
std::unique_ptr<ShellPlugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }

} // namespace qv
