#pragma once

#include <string>
#include <string_view>

namespace qv {

// The glob that matches file names ending in `.extension` in any letter case ("png" gives
// "*.[pP][nN][gG]"), since dialog patterns are case-sensitive and cameras write IMG_0001.JPG.
std::string extension_glob(std::string_view extension);

} // namespace qv
