#include "shell/core/file_patterns.h"

namespace qv {

std::string extension_glob(std::string_view extension)
{
    std::string glob = "*.";
    for (char c : extension) {
        char const lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower >= 'a' && lower <= 'z') {
            glob += '[';
            glob += lower;
            glob += static_cast<char>(lower - 'a' + 'A');
            glob += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            // Taken literally, never as a wildcard of its own.
            glob += '[';
            glob += c;
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

} // namespace qv
