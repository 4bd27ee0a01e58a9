#pragma once

#include <filesystem>

#include "platform/result.h"

namespace qv {

// The user's private temporary folder: $XDG_RUNTIME_DIR/quorvin-translate, else
// /tmp/quorvin-translate-<uid>. Created with mode 0700; an existing entry is used only when it is
// a real folder (not a link) owned by the user, and its mode is narrowed to 0700.
Result<std::filesystem::path> private_temp_dir();

} // namespace qv
