#include "shell/core/system_opener.h"

#include "platform/process/child_process.h"

namespace qv {

Result<void> SystemOpener::open_url(std::string const& url)
{
    ChildCommand command;
    command.program = "/usr/bin/xdg-open";
    command.arguments = {url};
    command.stdin_mode = StdinMode::Empty;
    command.stdout_mode = OutputMode::Inherit;
    command.stderr_mode = OutputMode::Inherit;
    // The handler runs on by itself; the reaper collects xdg-open when it exits.
    TRY(ChildProcess::spawn(command));
    return {};
}

} // namespace qv
