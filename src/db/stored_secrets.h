#pragma once

#include "db/database.h"
#include "platform/result.h"

namespace qv {

// Seals the secret settings and task access tokens that older versions stored in clear. Empty
// values are left as they are. When no per-user key can be had the values stay as they are (they
// read unchanged); database failures are returned.
Result<void> reprotect_stored_secrets(Database& db);

} // namespace qv
