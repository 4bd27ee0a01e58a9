#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/paths/file_io.h"
#include "platform/result.h"

namespace qv {

// Small file operations whose failures read as the system's error text, without a prefix
// (whole-file reads and writes are in platform/paths/file_io.h).

Result<void> create_dirs(std::filesystem::path const& folder);
// Creates or truncates a file only the user may read (mode 0600, a link in its place refused).
Result<void> write_private_file(std::filesystem::path const& path, std::string_view bytes);
// Whether an entry of this name (a file or a folder; a link is followed) can be examined.
bool entry_exists(std::filesystem::path const& path);
bool is_regular_file(std::filesystem::path const& path);
// A folder itself, not a link to one.
bool is_real_dir(std::filesystem::path const& path);
void remove_file_quietly(std::filesystem::path const& path);

// Puts a copy of `source` at `target` through a temporary file beside the target and one rename,
// so the target never holds half a file; an existing target is replaced with the same bytes a
// plain copy would give, keeps its mode, and a target that is a link has the file it points to
// replaced.
Result<void> copy_file_replacing(std::filesystem::path const& source, std::filesystem::path const& target);

} // namespace qv
