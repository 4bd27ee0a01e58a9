#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "cloud_api/cloud_records.h"
#include "platform/result.h"

namespace qv {

// Time and waiting for the cloud flow; tests replace both so that nothing waits for real.
struct CloudFlowClock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;

    static CloudFlowClock real();
};

// Polls at once, then after each answer waits its pollAfterMs (at least 1 s; 2.5 s without one) until
// the task is "success", "failed" or "canceled". Before every poll, more than 1800 s since the start
// ends with "云端任务轮询超时". A poll that got no answer, lost its body or met a 5xx status is tried
// again, up to 3 times in a row; any other failed poll ends at once with its message.
Result<CloudTaskResponse> poll_cloud_task_until_done(std::string_view access_token, std::string_view cloud_task_id,
    CloudFlowClock const& clock);

} // namespace qv
