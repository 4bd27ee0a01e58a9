#pragma once

#include "state/app_state.h"

namespace qv {

enum class WindowEventKind {
    CloseRequested,
    Other,
};

// The application's window-event listener: a close request stops both local services (the close
// itself goes ahead). `state` is null while the shared state is not yet registered.
void handle_window_event(WindowEventKind event, AppState const* state);

} // namespace qv
