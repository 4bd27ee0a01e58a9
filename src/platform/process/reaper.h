#pragma once

#include "platform/process/unique_fd.h"

namespace qv {

// Collects the exit status of a child nobody waits for, as soon as it ends, so that it never
// stays a zombie. Takes the child's pidfd; the child keeps running until it ends on its own.
void reap_when_exited(UniqueFd pidfd);

} // namespace qv
