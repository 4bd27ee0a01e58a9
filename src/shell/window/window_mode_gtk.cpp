#include "shell/window/window_mode.h"

#include <future>
#include <thread>

#include <gtk/gtk.h>

#include "manifest/asset_scope.h"
#include "platform/environment.h"
#include "shell/core/cancelling_dialogs.h"
#include "shell/window/window_front_end.h"

namespace qv {

Result<void> run_window(ShellBuilder& builder, AppContext context)
{
    // The web data lives in the user's own application folder, so local storage survives restarts.
    auto local = TRY(app_local_data_dir());
    WindowFrontEnd front_end(local / "webview");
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
