/*
 * Fills 16 bytes at random, overwrites the six bits that mark a version-4 UUID and prints them as
 * hex in groups of 8, 4, 4, 4 and 12 digits.
 */
#include "platform/uuid.h"

#include <array>
#include <cstdint>
#include <fmt/format.h>
#include <sodium.h>

namespace qv {

std::string uuid_v4()
{
    std::array<std::uint8_t, 16> bytes;
    randombytes_buf(bytes.data(), bytes.size());
    // The high half of byte 6 becomes the version, so 0xAB turns into 0x4B. The top two bits of
    // byte 8 become the variant, so 0xFF turns into 0xBF.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    std::string hex;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            hex += '-';
        hex += fmt::format("{:02x}", bytes[i]);
    }
    return hex;
}

} // namespace qv
