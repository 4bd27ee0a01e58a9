#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/project_record.h"
#include "platform/result.h"
#include "state/app_state.h"

namespace qv::bodies {

// Projects: finding a task's project, listing, reading, saving from the editor and deleting.

Result<std::optional<ProjectRecord>> get_project(AppState& state, std::string const& project_id);
// Most recently updated first; 50 when no limit is given.
Result<std::vector<ProjectRecord>> list_projects(AppState& state, std::optional<std::int32_t> limit);
// The text of the project's document.
Result<std::string> read_project(AppState& state, std::string const& project_id);
Result<std::string> read_task_project(AppState& state, std::string const& task_id);

// The task's project; a completed task without one gets one (rendering its cover when missing).
// Holds the database lock throughout, so no worker changes the task while the project is made.
Result<std::optional<ProjectRecord>> get_project_for_task(AppState& state, std::string const& task_id);

// Writes the document, refreshes cover.png (from the editor's PNG when it sends one, else by the
// export script) and copies the cover over the task's exported file when that still exists.
// Cover and export failures are reported on standard error only.
Result<ProjectRecord> save_project(AppState& state, std::string const& project_id, std::string const& project_json,
    std::optional<std::vector<std::uint8_t>> const& cover_png_bytes);

// Deletes the project and its task (stopping the task's pipeline first), then the work folder.
Result<void> delete_project(AppState& state, std::string const& project_id);

} // namespace qv::bodies
