#pragma once

#include <initializer_list>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace qv {

// Paths and file names reach the system as C strings, which end at the first NUL: such text is
// refused rather than silently cut.
Result<void> refuse_nul_in_paths(std::initializer_list<std::string_view> texts);

// The same for a command argument whose key names a path, a list of paths or a file name.
Result<void> refuse_nul_in_path_argument(std::string_view key, nlohmann::json const& value);

} // namespace qv
