#include "commands/command_errors.h"

#include <fmt/format.h>

namespace qv {

std::string command_not_found_error(std::string_view command) { return fmt::format("Command {} not found", command); }

std::string state_not_managed_error(std::string_view command)
{
    return fmt::format("state not managed for field `state` on command `{}`", command);
}

std::string missing_argument_error(std::string_view command, std::string_view key)
{
    return invalid_argument_error(command, key, fmt::format("missing required key `{}`", key));
}

std::string invalid_argument_error(std::string_view command, std::string_view key, std::string_view reason)
{
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::string bytes_payload_error(std::string_view command, std::string_view key)
{
    return invalid_argument_error(command, key,
        fmt::format("expected a value for key `{}` but the call used a bytes payload", key));
}

} // namespace qv
