#include "platform/process/unique_fd.h"

#include <unistd.h>

namespace qv {

void UniqueFd::reset()
{
    // close() releases the descriptor even when it reports EINTR, so it is never retried.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace qv
