#include "engine/interrupted_tasks.h"

#include <string>
#include <utility>
#include <vector>

#include "db/task_queries.h"
#include "db/task_transitions.h"
#include "engine/work_folder.h"

namespace qv {

Result<void> pause_interrupted_tasks(SharedDatabase const& db)
{
    std::vector<std::pair<std::string, std::string>> paused; // work folder, stage
    {
        auto guard = TRY(db->lock());
        for (auto const& task : TRY(fetch_tasks(*guard, -1))) {
            if (is_active_status(task.status))
                paused.emplace_back(task.work_dir, TRY(pause_task(*guard, task.id)));
        }
    }
    // A work folder that is gone only loses the stage to resume from; the start goes on.
    for (auto const& [work_dir, stage] : paused)
        (void)write_pause_markers(work_dir, stage);
    return {};
}

} // namespace qv
