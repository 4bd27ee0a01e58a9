#pragma once

#include "db/database.h"
#include "platform/result.h"

namespace qv {

// Tasks that an earlier run left in an active status have no process behind them. Each is paused
// as a pause by the user would pause it, its resume marker at its stage, so it frees its slot and
// can be resumed. Run at start-up, before the first scheduling pass.
Result<void> pause_interrupted_tasks(SharedDatabase const& db);

} // namespace qv
