#pragma once

// The JSON forms of the result records that come from the engine, the cloud client, the installer
// and the log, for the command table.

#include <nlohmann/json.hpp>

#include "cloud_api/app_release.h"
#include "commands/command_result.h"
#include "engine/local_services.h"
#include "runtime/installer/runtime_setup.h"
#include "state/app_log.h"

namespace qv {

template <>
struct JsonWriter<EngineWarmupStatus> {
    static nlohmann::ordered_json write(EngineWarmupStatus const& status)
    {
        return write_engine_warmup_status_json(status);
    }
};

template <>
struct JsonWriter<AppReleaseCheck> {
    static nlohmann::ordered_json write(AppReleaseCheck const& check) { return app_release_check_json(check); }
};

template <>
struct JsonWriter<RuntimeSetupStatus> {
    static nlohmann::ordered_json write(RuntimeSetupStatus const& status) { return runtime_setup_status_json(status); }
};

template <>
struct JsonWriter<RuntimeInstallProgress> {
    static nlohmann::ordered_json write(RuntimeInstallProgress const& progress)
    {
        return runtime_install_progress_json(progress);
    }
};

template <>
struct JsonWriter<DiagnosticLogPaths> {
    static nlohmann::ordered_json write(DiagnosticLogPaths const& paths)
    {
        nlohmann::ordered_json json;
        json["logsDir"] = paths.logs_dir;
        json["appLog"] = paths.app_log;
        json["servicesLog"] = paths.services_log;
        return json;
    }
};

} // namespace qv
