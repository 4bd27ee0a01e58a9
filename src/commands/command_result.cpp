#include "commands/command_result.h"

namespace qv {

void append_bytes_json(std::vector<std::uint8_t> const& bytes, std::string& out)
{
    out.reserve(out.size() + bytes.size() * 4 + 2);
    out += '[';
    char digits[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += ',';
        unsigned value = bytes[i];
        std::size_t length = 0;
        if (value >= 100)
            digits[length++] = static_cast<char>('0' + value / 100);
        if (value >= 10)
            digits[length++] = static_cast<char>('0' + value / 10 % 10);
        digits[length++] = static_cast<char>('0' + value % 10);
        out.append(digits, length);
    }
    out += ']';
}

} // namespace qv
