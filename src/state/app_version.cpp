#include "state/app_version.h"

namespace qv {

std::string_view app_version() { return QV_APP_VERSION; }

} // namespace qv
