#include "engine/task_worker.h"

#include "db/task_transitions.h"
#include "engine/cloud_flow_hook.h"
#include "engine/pipeline_runner.h"
#include "engine/scheduler.h"
#include "engine/work_folder.h"
#include "platform/text.h"

namespace qv {

namespace {

Result<void> run_engine(TaskJob const& job)
{
    if (job.cloud) {
        if (trim(job.cloud->access_token).empty())
            return error(std::string(missing_cloud_token_text));
        return run_cloud_translation(CloudTranslationRequest {
            job.db, job.task_id, job.work_dir, job.source_path, job.file_name, *job.cloud });
    }
    if (!job.services->ocr_ready.load() || !job.services->inpaint_ready.load())
        return error(std::string(engine_not_ready_text));
    auto resume_stage = read_resume_marker(job.work_dir);
    clear_pause_marker(job.work_dir);
    return run_pipeline(PipelineRun {
        .db = job.db,
        .services = job.services,
        .processes = job.processes,
        .task_id = job.task_id,
        .work_dir = job.work_dir,
        .source_lang = job.source_lang,
        .target_lang = job.target_lang,
        .resume_stage = std::move(resume_stage),
    });
}

} // namespace

void run_task_worker(TaskJob job)
{
    auto outcome = run_engine(job);
    if (!outcome.ok() && outcome.error() != pipeline_paused_sentinel) {
        if (auto db = job.db->lock(); db.ok())
            (void)mark_task_failed(*db.value(), job.task_id, outcome.error());
    }
    schedule_queued_tasks(job.queue);
}

} // namespace qv
