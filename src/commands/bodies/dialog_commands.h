#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/dialogs.h"
#include "commands/request_records.h"
#include "platform/result.h"
#include "state/app_state.h"

namespace qv::bodies {

// The native dialogs the backend opens for the frontend. Cancelling is an ordinary answer.

// Several files unless `multiple` is false; the chosen paths in the dialog's order.
std::vector<std::string> pick_security_scoped_image_files(AppState& state, Dialogs& dialogs,
    std::optional<bool> multiple);
std::optional<std::string> pick_security_scoped_directory(AppState& state, Dialogs& dialogs);
// Writes the bytes where the user chose and answers that path; null when cancelled.
Result<std::optional<std::string>> save_security_scoped_bytes(AppState& state, Dialogs& dialogs,
    std::vector<std::uint8_t> const& bytes, std::string const& default_name,
    std::optional<std::vector<SaveDialogFilter>> const& filters);

// The filters offered by the save dialog: leading dots dropped, filters left without extensions
// left out.
std::vector<FileFilter> save_dialog_filters(std::vector<SaveDialogFilter> const& filters);

} // namespace qv::bodies
