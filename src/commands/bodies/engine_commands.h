#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/local_services.h"
#include "platform/result.h"
#include "runtime/installer/runtime_setup.h"
#include "state/app_log.h"
#include "state/app_state.h"

namespace qv::bodies {

// The local engine, the Python environment and the diagnostic log paths. The records they answer
// belong to the modules that make them.

// Starts the warm-up when the Python environment is complete; never waits for it.
void start_python_services(AppState& state);
EngineWarmupStatus get_engine_warmup_status(AppState& state);
// Blocks on the local inpaint service, so the command runs on the asynchronous pool.
Result<std::string> inpaint_image_local(AppState& state, std::string const& image_path, std::string const& mask_path,
    std::string const& output_path, std::optional<std::string> const& model);
RuntimeSetupStatus get_runtime_setup_state(AppState& state);
// Writes or removes the skip marker, then answers the status as above.
Result<RuntimeSetupStatus> set_runtime_setup_skipped(AppState& state, bool skipped);
RuntimeInstallProgress get_runtime_bundle_download_progress(AppState& state);
DiagnosticLogPaths get_diagnostic_log_paths(AppState& state);
// Security-scoped access does not exist on this platform: the paths are accepted and dropped.
void register_security_scoped_paths(AppState& state, std::vector<std::string> const& paths);

} // namespace qv::bodies
