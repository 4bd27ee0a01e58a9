#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "state/app_log.h"
#include "state/app_state.h"

namespace qv {

// The local engine, the Python environment, the release check and the diagnostic log paths. Their
// results are the records of the modules that own them.

void start_python_services(AppState& state);
// Blocks on the local inpaint service; the dispatcher runs it off the command thread.
Result<std::string> inpaint_image_local(AppState& state, std::string const& image_path, std::string const& mask_path,
    std::string const& output_path, std::optional<std::string> const& model);
// Stops the local services first, whatever happens to the download after.
Result<void> start_runtime_bundle_download(AppState& state);
DiagnosticLogPaths get_diagnostic_log_paths(AppState& state);
// Security-scoped access does not exist on this platform: the paths are accepted and dropped.
void register_security_scoped_paths(AppState& state, std::vector<std::string> const& paths);

} // namespace qv
