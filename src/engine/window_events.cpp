#include "engine/window_events.h"

#include "engine/local_services.h"

namespace qv {

void handle_window_event(WindowEventKind event, AppState const* state)
{
    if (event != WindowEventKind::CloseRequested || !state)
        return;
    state->services->closed = true;
    stop_python_services(*state->services);
}

} // namespace qv
