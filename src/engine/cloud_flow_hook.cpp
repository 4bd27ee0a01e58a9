#include "engine/cloud_flow_hook.h"

#include <mutex>

namespace qv {

namespace {

struct InstalledRunner {
    std::mutex mutex;
    CloudTranslationRunner runner;
};

InstalledRunner& installed()
{
    static InstalledRunner instance;
    return instance;
}

} // namespace

void install_cloud_translation_runner(CloudTranslationRunner runner)
{
    std::lock_guard guard(installed().mutex);
    installed().runner = std::move(runner);
}

Result<void> run_cloud_translation(CloudTranslationRequest const& request)
{
    CloudTranslationRunner runner;
    {
        std::lock_guard guard(installed().mutex);
        runner = installed().runner;
    }
    if (!runner)
        return error("Cloud translation is not available");
    return runner(request);
}

} // namespace qv
