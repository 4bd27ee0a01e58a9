#pragma once

#include <filesystem>

namespace qv {

// Applies the KEY=value lines of a `.env` file to variables that are not yet set (or hold text that
// is not valid UTF-8). A file that is missing, unreadable or not UTF-8 is ignored as a whole; lines
// without a key or a value are skipped. The three VITE_ cloud address keys also set their
// QUORVIN_ twins. There are no escapes, inline comments or `export` prefixes.
void load_env_file(std::filesystem::path const& path);

} // namespace qv
