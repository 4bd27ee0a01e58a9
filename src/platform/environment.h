#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace qv {

// glibc's setenv is not thread-safe: every read or write of the process environment goes through
// these functions, which hold one process-wide lock.
std::optional<std::string> env_var(std::string_view name);
// Fails for a name that is empty or holds "=" or NUL, and for a value that holds NUL.
Result<void> set_env_var(std::string_view name, std::string_view value);
void remove_env_var(std::string_view name);

// A copy of the whole process environment, the starting point of a child's explicit environment.
using Environment = std::map<std::string, std::string>;
Environment environment_snapshot();

} // namespace qv
