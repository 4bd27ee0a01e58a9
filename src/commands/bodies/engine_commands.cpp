/*
 * Passes the frontend's engine and runtime commands on to the modules that do the work, handing
 * them the services, runtime or data folder held in the application state. Several functions here
 * share their name with the one they call, so the qv:: prefix marks the call to the engine's own
 * function.
 */
#include "commands/bodies/engine_commands.h"

#include <exception>

#include "engine/local_inpainting.h"
#include "engine/python_env.h"

namespace qv::bodies {

void start_python_services(AppState& state)
{
    // With an incomplete environment this returns without an error, and nothing is started.
    if (is_translation_runtime_ready())
        start_engine_warmup(state.services);
}

EngineWarmupStatus get_engine_warmup_status(AppState& state) { return qv::get_engine_warmup_status(*state.services); }

Result<std::string> inpaint_image_local(AppState& state, std::string const& image_path, std::string const& mask_path,
    std::string const& output_path, std::optional<std::string> const& model)
{
    // The services stay alive for the call even if the state is replaced meanwhile.
    auto services = state.services;
    // An exception from the service call becomes an ordinary error with a prefix, so it does not
    // leave the command. An error that the call returns as a Result passes through unchanged.
    try {
        return call_inpaint_service(*services, image_path, mask_path, output_path, model);
    } catch (std::exception const& failure) {
        return error(std::string("Inpaint 任务失败: ") + failure.what());
    }
}

RuntimeSetupStatus get_runtime_setup_state(AppState& state) { return qv::get_runtime_setup_state(*state.runtime); }

Result<RuntimeSetupStatus> set_runtime_setup_skipped(AppState& state, bool skipped)
{
    return qv::set_runtime_setup_skipped(*state.runtime, skipped ? RuntimeSetupSkipped::Yes : RuntimeSetupSkipped::No);
}

RuntimeInstallProgress get_runtime_bundle_download_progress(AppState& state)
{
    return qv::get_runtime_bundle_download_progress(*state.runtime);
}

DiagnosticLogPaths get_diagnostic_log_paths(AppState& state) { return diagnostic_log_paths(state.data_dir); }

void register_security_scoped_paths(AppState&, std::vector<std::string> const&) {}

} // namespace qv::bodies
