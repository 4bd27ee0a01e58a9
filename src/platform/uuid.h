#pragma once

#include <string>

namespace qv {

// A random version-4 UUID in its lower-case hyphenated text form.
std::string uuid_v4();

} // namespace qv
