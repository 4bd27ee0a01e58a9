#pragma once

#include <string>
#include <string_view>

namespace qv {

// The standard reason phrase of a status code, or empty text for a code that has none.
std::string_view reason_phrase(int status);

// "404 Not Found"; a code without a standard phrase reads "599 <unknown status code>".
std::string status_text(int status);

} // namespace qv
