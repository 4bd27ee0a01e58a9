#pragma once

#include <functional>
#include <memory>

#include "commands/dialogs.h"

namespace qv {

struct AppState;

// What commands need of the shell that runs them. The shell implements it; tests use a fake.
class CommandHost {
public:
    virtual ~CommandHost() = default;

    // The registered shared state, or null while none is registered.
    virtual std::shared_ptr<AppState> app_state() = 0;
    virtual Dialogs& dialogs() = 0;
    // Runs work on the asynchronous pool; the answer of such a call may come after later calls.
    virtual void run_async(std::function<void()> work) = 0;
};

} // namespace qv
