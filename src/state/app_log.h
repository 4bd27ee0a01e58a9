#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

// Appends "{time} [{category}] {message}\n" to logs/app.log in the data folder, opening and closing
// the file for each entry. Never fails towards its caller: a failure is reported on standard error
// and the entry is lost.
void app_log(std::filesystem::path const& data_dir, std::string_view category, std::string_view message);

// Display texts of the log files, in the order of their JSON keys logsDir, appLog, servicesLog.
struct DiagnosticLogPaths {
    std::string logs_dir;
    std::string app_log;
    std::string services_log;
};

DiagnosticLogPaths diagnostic_log_paths(std::filesystem::path const& data_dir);

// The "startup" entry recording the version, folders, language and cloud address in use.
void log_startup_info(std::filesystem::path const& data_dir);

} // namespace qv
