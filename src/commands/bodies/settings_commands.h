#pragma once

#include <string>

#include "db/config_store.h"
#include "platform/result.h"
#include "state/app_state.h"

namespace qv::bodies {

// User settings, the data folder, the UI language with its cloud address, and the frontend's own
// log entries.

Result<AppConfig> get_app_config(AppState& state);
// Validates and stores the settings, runs a scheduling pass so a raised limit starts waiting tasks,
// then answers the settings as stored.
Result<AppConfig> set_app_config(AppState& state, AppConfig const& config);
std::string get_app_data_dir(AppState& state);
// Stores the trimmed language tag, switches the cloud address for it and answers the new address.
Result<std::string> sync_ui_language(AppState& state, std::string const& language);
// Writes nothing when the trimmed category or message is empty.
void append_diagnostic_log(AppState& state, std::string const& category, std::string const& message);

} // namespace qv::bodies
