#include "engine/task_job.h"

namespace qv {

TaskJob make_task_job(TranslationTask const& task, std::shared_ptr<TaskQueue> const& queue)
{
    std::optional<CloudTaskParams> cloud;
    if (task.engine_mode == engine_mode_cloud) {
        cloud = CloudTaskParams {
            .access_token = task.cloud_access_token ? task.cloud_access_token->reveal() : std::string(),
            .model_key = task.model_key.value_or(""),
            .source_lang = task.source_lang,
            .target_lang = task.target_lang,
            .ignore_product = task.ignore_product.value_or(true),
        };
    }
    return TaskJob {
        .task_id = task.id,
        .work_dir = task.work_dir,
        .source_path = task.source_path,
        .file_name = task.file_name,
        .source_lang = task.source_lang,
        .target_lang = task.target_lang,
        .cloud = std::move(cloud),
        .db = queue->db,
        .services = queue->services,
        .processes = queue->processes,
        .queue = queue,
    };
}

} // namespace qv
