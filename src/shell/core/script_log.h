#pragma once

#include <filesystem>
#include <string>

namespace qv {

// Appends one line to `<script>.log`, the record a test reads of what the scripted dialogs and the
// scripted opener were asked. Lines from different threads never interleave.
void append_script_log(std::filesystem::path const& script, std::string const& line);

} // namespace qv
