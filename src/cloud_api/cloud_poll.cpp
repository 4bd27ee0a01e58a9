#include "cloud_api/cloud_poll.h"

#include <algorithm>
#include <thread>

#include "cloud_api/cloud_client.h"

namespace qv {

namespace {

using std::chrono::milliseconds;

constexpr auto polling_limit = std::chrono::seconds(1800);
constexpr auto minimum_wait = milliseconds(1000);
constexpr auto default_wait = milliseconds(2500);
constexpr int transient_retries = 3;

// The wait the answer asks for, with its floor, or 2.5 s when it names none. An asked wait reaching
// past the polling limit is cut to the time left, since the check after it would end polling anyway.
milliseconds wait_after(std::optional<std::uint64_t> poll_after_ms, std::chrono::steady_clock::duration elapsed)
{
    if (!poll_after_ms)
        return default_wait;
    auto asked = milliseconds(std::min<std::uint64_t>(*poll_after_ms, polling_limit.count() * 1000ULL));
    auto left = std::chrono::duration_cast<milliseconds>(polling_limit - elapsed);
    return std::max(minimum_wait, std::min(asked, left));
}

} // namespace

CloudFlowClock CloudFlowClock::real()
{
    return { [] { return std::chrono::steady_clock::now(); },
        [](milliseconds wait) { std::this_thread::sleep_for(wait); } };
}

Result<CloudTaskResponse> poll_cloud_task_until_done(std::string_view access_token, std::string_view cloud_task_id,
    CloudFlowClock const& clock)
{
    auto const start = clock.now();
    int failures_in_a_row = 0;
    while (true) {
        auto elapsed = clock.now() - start;
        if (elapsed > polling_limit)
            return error("云端任务轮询超时");
        auto fetched = fetch_cloud_task(access_token, cloud_task_id);
        if (!fetched.result.ok()) {
            if (!fetched.transient_failure || ++failures_in_a_row > transient_retries)
                return fetched.result.release_error();
            clock.sleep(default_wait);
            continue;
        }
        failures_in_a_row = 0;
        auto task = fetched.result.release_value();
        if (task.is_final())
            return task;
        clock.sleep(wait_after(task.poll_after_ms, clock.now() - start));
    }
}

} // namespace qv
