#include "platform/environment.h"

#include "platform/os_error.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace qv {

namespace {

std::mutex& environment_lock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

std::optional<std::string> env_var(std::string_view name)
{
    std::lock_guard guard(environment_lock());
    char const* value = std::getenv(std::string(name).c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

Result<void> set_env_var(std::string_view name, std::string_view value)
{
    if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos
        || value.find('\0') != std::string_view::npos)
        return error(os_error_text(EINVAL));
    std::lock_guard guard(environment_lock());
    if (setenv(std::string(name).c_str(), std::string(value).c_str(), 1) != 0)
        return error(last_os_error_text());
    return {};
}

void remove_env_var(std::string_view name)
{
    std::lock_guard guard(environment_lock());
    unsetenv(std::string(name).c_str());
}

Environment environment_snapshot()
{
    std::lock_guard guard(environment_lock());
    Environment copy;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view const line(*entry);
        auto const equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        copy.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return copy;
}

} // namespace qv
