#include "platform/os_error.h"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

namespace qv {

std::string os_error_text(int error_number)
{
    char buffer[256];
    // GNU strerror_r returns the message, which may or may not live in `buffer`.
    char const* message = strerror_r(error_number, buffer, sizeof buffer);
    return fmt::format("{} (os error {})", message, error_number);
}

std::string os_error_text(std::error_code const& code)
{
    if (code.category() == std::system_category() || code.category() == std::generic_category())
        return os_error_text(code.value());
    return code.message();
}

std::string last_os_error_text() { return os_error_text(errno); }

} // namespace qv
