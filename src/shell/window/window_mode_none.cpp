#include "shell/window/window_mode.h"

#include "shell/core/cancelling_dialogs.h"

namespace qv {

Result<void> run_window(ShellBuilder&, AppContext, ShellServices, std::string)
{
    return error("this build has no window; start it with --serve");
}

std::unique_ptr<Dialogs> make_display_dialogs() { return std::make_unique<CancellingDialogs>(); }

} // namespace qv
