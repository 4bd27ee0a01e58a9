#pragma once

#include <string>
#include <system_error>

namespace qv {

// The system's message for an errno value, a blank and "(os error N)".
std::string os_error_text(int error_number);
std::string os_error_text(std::error_code const& code);

// The text for the current errno.
std::string last_os_error_text();

} // namespace qv
