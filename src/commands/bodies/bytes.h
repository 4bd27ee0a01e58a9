#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::bodies {

// Commands carry bytes as a vector of numbers; the file layers take them as text.
inline std::string_view byte_text(std::vector<std::uint8_t> const& bytes)
{
    return {reinterpret_cast<char const*>(bytes.data()), bytes.size()};
}

} // namespace qv::bodies
