#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {

struct ByteRange {
    std::uint64_t first;
    std::uint64_t last; // inclusive
};

// The ranges of a `range: bytes=...` header for a file of `size` bytes, clamped to the file.
// Nothing when the header is malformed or no range can be satisfied.
std::optional<std::vector<ByteRange>> parse_byte_ranges(std::string_view header, std::uint64_t size);

} // namespace qv
