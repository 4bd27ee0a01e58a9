#pragma once

#include <string>
#include <string_view>

namespace qv {

// The shell's own refusals of a call. The page shows them; nothing parses them.
std::string command_not_found_error(std::string_view command);
std::string state_not_managed_error(std::string_view command);
std::string missing_argument_error(std::string_view command, std::string_view key);
std::string invalid_argument_error(std::string_view command, std::string_view key, std::string_view reason);
std::string bytes_payload_error(std::string_view command, std::string_view key);

} // namespace qv
