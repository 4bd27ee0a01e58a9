#pragma once

#include "commands/command_call.h"
#include "commands/command_host.h"

namespace qv {

// The application's invoke handler. A name that is one of the application's commands (exactly,
// byte for byte) is answered through the call's responder, on this thread or, for the one
// asynchronous command, later on the host's pool; the result is then true. Any other name is
// left unanswered and the result is false: the shell rejects it with command_not_found_error.
bool dispatch_command(CommandCall call, CommandHost& host);

} // namespace qv
