#pragma once

#include <span>
#include <string_view>

#include "app/run.h"
#include "platform/result.h"

namespace qv {

// Reads the command line (without the program's name):
//   [--serve [--port N]] [--dialog-script FILE] [--start-route /path]
// The start route only opens the window on a path of the page's own origin.
Result<RunOptions> parse_run_options(std::span<char const* const> arguments);

// A path on the page's own origin: starts with "/", with no scheme, no "//" and no control characters.
bool is_own_route(std::string_view route);

} // namespace qv
