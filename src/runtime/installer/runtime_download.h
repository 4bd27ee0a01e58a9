#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "runtime/installer/runtime_env_config.h"
#include "state/app_state.h"

namespace qv {

// Starts work on a new detached thread; the default names it after the runtime download.
// The failure of an install whose address was published without its digest; also the reason the
// setup status gives instead of prompting.
inline constexpr std::string_view runtime_bundle_sha256_missing_text = "runtime_bundle_sha256_missing";

using ThreadStarter = std::function<Result<void>(std::function<void()> work)>;
Result<void> start_named_download_thread(std::function<void()> work);

// Under one hold of the progress lock: refuses while a download runs ("runtime_bundle_already_in_progress";
// "progress mutex poisoned"), else sets downloading/0/"connecting" and starts the install thread.
// When the thread cannot be started the record is marked failed with that text, so a later start
// is not refused because of it.
Result<void> start_runtime_download_thread(SharedInstallProgress const& progress, RuntimeBundleSource source,
    ThreadStarter const& start_thread = start_named_download_thread);

// The whole download, check, extraction and install, reporting into the progress record.
Result<void> run_runtime_bundle_install(SharedInstallProgress const& progress, RuntimeBundleSource const& source);

// The thread body: the run, and on an error the failure mark.
void runtime_install_thread_main(SharedInstallProgress const& progress, RuntimeBundleSource const& source);

// Phase `downloading`, `extracting` or `installing`.
bool is_install_running(RuntimeInstallProgress const& progress);

// Replaces all four fields; fails with "progress mutex poisoned".
Result<void> set_install_progress(PoisonableMutex<RuntimeInstallProgress>& progress, std::string phase,
    double percent, std::string message);

// Phase "failed", message "install_failed", the error text; the percent stays. Does nothing when
// the lock is poisoned.
void mark_install_failed(PoisonableMutex<RuntimeInstallProgress>& progress, std::string error_text);

} // namespace qv
