#include "shell/window/window_mode.h"

#include <future>
#include <thread>

#include <gtk/gtk.h>

#include "manifest/asset_scope.h"
#include "platform/environment.h"
#include "shell/core/cancelling_dialogs.h"
#include "shell/core/system_opener.h"
#include "shell/window/gtk_dialogs.h"
#include "shell/window/window_front_end.h"

namespace qv {

Result<void> run_window(ShellBuilder& builder, AppContext context, ShellServices services, std::string start_route)
{
    // The web data lives in the user's own application folder, so local storage survives restarts.
    auto local = TRY(app_local_data_dir());
    if (!services.dialogs)
        services.dialogs = std::make_unique<GtkDialogs>();
    if (!services.opener)
        services.opener = std::make_unique<SystemOpener>();
    WindowFrontEnd front_end(local / "webview", std::move(services.dialogs), std::move(services.opener), std::move(start_route));
    return builder.run(std::move(context), front_end);
}

std::unique_ptr<Dialogs> make_display_dialogs()
{
    bool display = env_var("DISPLAY").value_or("") != "" || env_var("WAYLAND_DISPLAY").value_or("") != "";
    if (!display)
        return std::make_unique<CancellingDialogs>();
    // Serve mode has no GTK loop of its own: one thread runs it for the dialogs.
    std::promise<bool> started;
    auto ready = started.get_future();
    std::thread([&started] {
        bool ok = gtk_init_check(nullptr, nullptr);
        started.set_value(ok);
        if (ok)
            gtk_main();
    }).detach();
    if (!ready.get())
        return std::make_unique<CancellingDialogs>();
    return std::make_unique<GtkDialogs>();
}

} // namespace qv
