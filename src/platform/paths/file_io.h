#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/result.h"

namespace qv {

// Whole-file reads and writes whose errors are the system's text ("... (os error N)"). Reads take
// regular files only: a folder fails with EISDIR, anything else with EINVAL.
Result<std::string> read_file_bytes(std::filesystem::path const& path);
// The same with the system's error code, for callers that classify the failure.
std::optional<std::string> read_file_bytes(std::filesystem::path const& path, std::error_code& code);

// Creates or truncates the file and writes all of the bytes.
Result<void> write_file_bytes(std::filesystem::path const& path, std::string_view bytes);

// Writes all of the bytes to an open descriptor, going on after interrupted or partial writes.
Result<void> write_all(int fd, std::string_view bytes);

} // namespace qv
