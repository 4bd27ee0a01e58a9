#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

// Removes Unicode white space (not only ASCII) from both ends of UTF-8 text.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// Lower-cases ASCII letters only; other characters are left as they are.
std::string ascii_lowercase(std::string_view text);

bool is_valid_utf8(std::string_view bytes);

// Replaces every byte sequence that is not valid UTF-8 by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// A path as text; characters that are not valid Unicode become U+FFFD.
std::string path_text(std::filesystem::path const& path);

} // namespace qv
