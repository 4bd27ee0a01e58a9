/*
 * Answers the setup screen's questions and starts the install, combining the runtime check, the
 * skip marker, the address lookup and the shared progress record. The status is built anew on each
 * call, and while the runtime is not ready that may wait on the network for the address. Starting
 * a download resolves its source the same way, hands it to the install thread and returns; from
 * then on callers follow the progress record, which is read as a copy under its lock.
 */
#include "runtime/installer/runtime_setup.h"

#include "engine/local_services.h"
#include "engine/python_env.h"
#include "platform/json/optional_json.h"
#include "platform/text.h"
#include "runtime/installer/runtime_download.h"
#include "runtime/installer/runtime_env_config.h"

namespace qv {

namespace {

bool is_runtime_setup_skipped()
{
    // When the application paths are unavailable the marker cannot be consulted, and setup counts
    // as not skipped.
    auto paths = app_paths();
    return paths.ok() && paths.value()->is_runtime_setup_skipped();
}

} // namespace

nlohmann::ordered_json runtime_setup_status_json(RuntimeSetupStatus const& status)
{
    return {
        { "needsPrompt", status.needs_prompt },
        { "skipped", status.skipped },
        { "installed", status.installed },
        { "bundledInstall", status.bundled_install },
        { "downloadUrl", optional_json(status.download_url) },
        { "platform", status.platform },
        { "downloadInProgress", status.download_in_progress },
        { "unavailableReason", optional_json(status.unavailable_reason) },
    };
}

nlohmann::ordered_json runtime_install_progress_json(RuntimeInstallProgress const& progress)
{
    return {
        { "phase", progress.phase },
        { "percent", optional_json(progress.percent) },
        { "message", progress.message },
        { "error", optional_json(progress.error) },
    };
}

RuntimeSetupStatus get_runtime_setup_state(RuntimeSetupState& state)
{
    RuntimeSetupStatus status;
    // The lock lasts only for this statement, so the install thread is not held up by the address
    // lookup below. A poisoned lock leaves the flag false.
    if (auto progress = state.install_progress->lock(); progress.ok())
        status.download_in_progress = is_install_running(*progress.value());
    status.skipped = is_runtime_setup_skipped();
    status.installed = is_translation_runtime_ready();
    if (!status.installed) {
        auto source = resolve_runtime_bundle_source(state);
        if (source)
            status.download_url = source->url;
        // An address published without its digest can never install: no prompt, the reason instead.
        bool const verifiable = source && source->sha256 && !trim(*source->sha256).empty();
        // Without a source there is neither a prompt nor a reason. With an address but no digest,
        // the address and the reason are both reported. With both, the prompt depends only on the
        // skip choice.
        if (source && !verifiable)
            status.unavailable_reason = std::string(runtime_bundle_sha256_missing_text);
        status.needs_prompt = !status.skipped && verifiable;
    }
    status.platform = std::string(runtime_platform_text);
    return status;
}

Result<RuntimeSetupStatus> set_runtime_setup_skipped(RuntimeSetupState& state, RuntimeSetupSkipped skipped)
{
    auto const* paths = TRY(app_paths());
    TRY(paths->write_runtime_setup_skipped_marker(skipped));
    // Built after the marker is written, so the answer reflects the new choice; a failed write
    // returns its error instead.
    return get_runtime_setup_state(state);
}

Result<void> begin_runtime_bundle_download(RuntimeSetupState& state)
{
    if (is_translation_runtime_ready())
        return {};
    auto source = resolve_runtime_bundle_source(state);
    // Only a missing address is refused here. A source without a digest is passed on as it is.
    if (!source)
        return error("未配置当前平台的 Python 运行环境下载地址");
    return start_runtime_download_thread(state.install_progress, *source);
}

Result<void> start_runtime_bundle_download(AppState& app)
{
    // This comes before the readiness check, so a call made while the runtime is ready stops the
    // services and starts no download. Nothing here starts them again.
    stop_python_services(*app.services);
    return begin_runtime_bundle_download(*app.runtime);
}

RuntimeInstallProgress get_runtime_bundle_download_progress(RuntimeSetupState& state)
{
    auto progress = state.install_progress->lock();
    if (!progress.ok())
        return {};
    return *progress.value();
}

} // namespace qv
