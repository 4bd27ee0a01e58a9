#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/command_result.h"
#include "platform/result.h"
#include "state/app_state.h"

namespace qv::bodies {

// Files for the frontend, which cannot touch the file system itself: confined data-folder files,
// downloads, and files the user picked anywhere.

// Bytes answers are written into the answer as the file is read: the file is never held whole.
Result<JsonAnswer> read_data_dir_file(AppState& state, std::string const& path);
// The confined form of a path (legacy paths mapped into the data folder).
Result<std::string> remap_data_dir_path(AppState& state, std::string const& path);
// Answers the confined path written.
Result<std::string> write_data_dir_file(AppState& state, std::string const& path,
    std::vector<std::uint8_t> const& bytes);
// Nothing is written before the whole body has arrived; answers the destination as sent.
Result<std::string> download_url_to_local(std::string const& url, std::string const& destination);
// A picked file; outside the data folder a failed read carries the code the frontend shows.
Result<JsonAnswer> read_security_scoped_file(std::string const& path);
// There is no such settings page on this platform.
Result<void> open_files_and_folders_privacy_settings();

} // namespace qv::bodies
