#pragma once

#include <string>
#include <string_view>

namespace qv {

// Decodes %XX escapes; a '%' that does not start a valid escape stays as it is. The result is
// bytes, not necessarily UTF-8.
std::string percent_decode(std::string_view text);

} // namespace qv
