#pragma once

#include <memory>
#include <string>

#include "platform/process/unique_fd.h"

namespace qv {

// Reads a service's standard error from its start on, so that a service that writes much there can
// never block before it reports ready. Until `discard` the lines are kept for the failure text;
// afterwards they are read and dropped until the service closes the pipe.
class ServiceStderr {
public:
    explicit ServiceStderr(UniqueFd pipe);

    // Waits for the pipe to close and gives the lines read (empty ones kept, lines of invalid text
    // dropped), joined by "\n".
    std::string remaining_text();
    void discard();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace qv
