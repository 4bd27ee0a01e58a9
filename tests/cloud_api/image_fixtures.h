#pragma once

#include <cstdint>
#include <string>

namespace qv::testing {

// The first bytes of image files of a given size: enough for a header reader, not a decodable picture.
inline std::string be32(std::uint32_t v)
{
    return { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
}

inline std::string png_header(std::uint32_t width, std::uint32_t height)
{
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height)
        + std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
}

inline std::string jpeg_header(std::uint16_t width, std::uint16_t height)
{
    std::string app0 = std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    std::string frame = std::string("\xFF\xC2\x00\x11\x08", 5) + char(height >> 8) + char(height) + char(width >> 8)
        + char(width) + std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return std::string("\xFF\xD8", 2) + app0 + frame + std::string("\xFF\xDA", 2);
}

} // namespace qv::testing
