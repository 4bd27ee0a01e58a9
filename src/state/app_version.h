#pragma once

#include <string_view>

namespace qv {

// The application version compiled in ("1.4.1").
std::string_view app_version();

} // namespace qv
