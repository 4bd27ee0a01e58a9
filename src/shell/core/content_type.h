#pragma once

#include <string>
#include <string_view>

namespace qv {

// The content type of a served file: by the extension of its path, else by the first bytes of its
// content, else "application/octet-stream".
std::string content_type_for(std::string_view path, std::string_view content);

} // namespace qv
