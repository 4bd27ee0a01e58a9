#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "db/database.h"
#include "db/task_record.h"
#include "platform/result.h"

namespace qv {

// The batch operations look at this many of the newest tasks.
inline constexpr std::int32_t batch_task_limit = 10'000;

// "running" selects the active statuses, "queued" queued and pending, "failed", "paused" and
// "completed" that status; no filter and every other text (exact match only) select every status.
bool status_matches_filter(TaskStatus status, std::optional<std::string_view> filter);

// Deletes the matching tasks among the newest batch_task_limit that are not active, unlinking
// their projects first, and returns how many were deleted. Work folders stay on disk.
Result<std::int32_t> clear_tasks_by_filter(Database& db, std::optional<std::string_view> filter);

} // namespace qv
