#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_result.h"
#include "db/task_record.h"
#include "platform/result.h"
#include "state/app_state.h"

namespace qv::bodies {

// Reading tasks and acting on them, one at a time or on every task a status filter selects.
// The actions that free or fill a slot end with a scheduling pass, run with no lock held.

Result<std::optional<TranslationTask>> get_translation_task(AppState& state, std::string const& task_id);
// Newest first; 50 when no limit is given, every task for a negative limit. The rows are written
// straight into the answer.
Result<JsonAnswer> list_translation_tasks(AppState& state, std::optional<std::int32_t> limit);

Result<void> pause_translation_task(AppState& state, std::string const& task_id);
Result<void> resume_translation_task(AppState& state, std::string const& task_id);
Result<void> retry_translation_task(AppState& state, std::string const& task_id);
// The work folder stays on disk; no pass runs since deleting never frees a slot.
Result<void> delete_translation_task(AppState& state, std::string const& task_id);

// The bulk forms count the tasks whose own operation succeeded; one pass runs after the loop.
Result<std::int32_t> pause_translation_tasks(AppState& state, std::optional<std::string> const& status_filter);
Result<std::int32_t> resume_translation_tasks(AppState& state, std::optional<std::string> const& status_filter);
Result<std::int32_t> retry_translation_tasks(AppState& state, std::optional<std::string> const& status_filter);
// Deletes every selected task that is not active; work folders stay on disk.
Result<std::int32_t> clear_translation_tasks(AppState& state, std::optional<std::string> const& status_filter);

} // namespace qv::bodies
