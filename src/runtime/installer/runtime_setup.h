#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "state/app_paths.h"
#include "state/app_state.h"

// What the setup screen asks about the Python runtime: its status, the skip choice, starting a
// download and the download's progress.
namespace qv {

struct RuntimeSetupStatus {
    bool needs_prompt = false;
    bool skipped = false;
    bool installed = false;
    bool bundled_install = false;
    std::optional<std::string> download_url;
    std::string platform;
    bool download_in_progress = false;
    std::optional<std::string> unavailable_reason;
};

// The records for the frontend, keys in declaration order.
nlohmann::ordered_json runtime_setup_status_json(RuntimeSetupStatus const& status);
nlohmann::ordered_json runtime_install_progress_json(RuntimeInstallProgress const& progress);

// Never fails. Looks the download address up (cached after the first success) unless the runtime
// is installed.
RuntimeSetupStatus get_runtime_setup_state(RuntimeSetupState& state);

// Writes or removes the skip marker, then answers the status.
Result<RuntimeSetupStatus> set_runtime_setup_skipped(RuntimeSetupState& state, RuntimeSetupSkipped skipped);

// Succeeds at once when the runtime is ready; fails with "未配置当前平台的 Python 运行环境下载地址"
// when no address is known; otherwise starts the download thread.
Result<void> begin_runtime_bundle_download(RuntimeSetupState& state);

// Stops the local services first, whatever happens next, then begins the download.
Result<void> start_runtime_bundle_download(AppState& app);

// A copy of the progress record; the `idle` record when its lock is poisoned.
RuntimeInstallProgress get_runtime_bundle_download_progress(RuntimeSetupState& state);

} // namespace qv
