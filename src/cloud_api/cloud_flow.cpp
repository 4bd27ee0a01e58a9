#include "cloud_api/cloud_flow.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "cloud_api/cloud_client.h"
#include "cloud_api/cloud_project_document.h"
#include "db/task_queries.h"
#include "db/task_transitions.h"
#include "engine/pipeline_stderr.h"
#include "engine/task_completion.h"
#include "platform/paths/file_ops.h"
#include "platform/text.h"

namespace qv {

namespace {

constexpr std::string_view product_type = "cloud.image_translate";

// The tasks whose cloud flow is running. A resumed task can be claimed again while its earlier
// flow still polls; the new flow waits for it, so that one task never has two flows at once.
class RunningFlows {
public:
    void enter(std::string const& task_id)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_running.contains(task_id); });
        m_running.insert(task_id);
    }

    void leave(std::string const& task_id)
    {
        {
            std::lock_guard lock(m_mutex);
            m_running.erase(task_id);
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::string> m_running;
};

RunningFlows& running_flows()
{
    static RunningFlows flows;
    return flows;
}

class RunningFlowScope {
public:
    explicit RunningFlowScope(std::string task_id)
        : m_task_id(std::move(task_id))
    {
        running_flows().enter(m_task_id);
    }
    ~RunningFlowScope() { running_flows().leave(m_task_id); }
    RunningFlowScope(RunningFlowScope const&) = delete;
    RunningFlowScope& operator=(RunningFlowScope const&) = delete;

private:
    std::string m_task_id;
};

// A flow that waited for an earlier one of its task may find the task completed by it, or paused
// or gone meanwhile: the run is then no longer its own, and it ends without charging.
Result<bool> task_still_wants_this_run(SharedDatabase const& db, std::string_view task_id)
{
    auto guard = TRY(db->lock());
    auto task = TRY(fetch_task(*guard, task_id));
    return task && task->status != TaskStatus::Completed && task->status != TaskStatus::Paused;
}

Result<void> store_cloud_task_id(SharedDatabase const& db, std::string_view task_id, std::string_view cloud_task_id)
{
    auto guard = TRY(db->lock());
    return set_task_cloud_task_id(*guard, task_id, cloud_task_id);
}

nlohmann::json task_input(CloudTranslationRequest const& request)
{
    auto const& params = request.params;
    return {
        { "ignore_product", params.ignore_product },
        { "model_key", params.model_key },
        { "output_dir", path_text(request.work_dir) },
        { "source_lang", params.source_lang },
        { "target_lang", params.target_lang },
    };
}

} // namespace

Result<void> update_task_progress(SharedDatabase const& db, std::string_view task_id, std::int32_t progress,
    std::string_view stage_message)
{
    auto guard = TRY(db->lock());
    return set_task_progress(*guard, task_id, TaskStatus::Running, progress, stage_message);
}

namespace {

Result<void> run_flow(CloudTranslationRequest const& request, CloudFlowClock const& clock)
{
    RunningFlowScope scope(request.task_id);
    auto const& token = request.params.access_token;
    auto const& task_id = request.task_id;
    if (!TRY(task_still_wants_this_run(request.db, task_id)))
        return {};

    TRY(update_task_progress(request.db, task_id, 5, "正在扣除积分…"));
    auto debited = debit_cloud_task_points(token, task_id, product_type, request.params.model_key);
    // The refund's own outcome is never reported: the run's message is what the user needs.
    if (!debited.result.ok()) {
        if (debited.maybe_charged)
            (void)refund_cloud_task_points(token, task_id);
        return debited.result.release_error();
    }
    auto const debit = debited.result.release_value();
    auto fail_with_refund = [&](Error failure) -> Error {
        if (!debit.waived())
            (void)refund_cloud_task_points(token, task_id);
        return failure;
    };

    if (auto updated = update_task_progress(request.db, task_id, 15, "正在提交云端任务…"); !updated.ok())
        return fail_with_refund(updated.release_error());
    auto created = create_cloud_task(token, product_type, task_id, task_input(request), request.source_path);
    if (!created.ok())
        return fail_with_refund(created.release_error());

    TRY(store_cloud_task_id(request.db, task_id, created.value().id));
    TRY(update_task_progress(request.db, task_id, 25, "云端处理中…"));
    auto finished = TRY(poll_cloud_task_until_done(token, created.value().id, clock));

    if (finished.status != "success")
        return fail_with_refund(error(finished.error_message.value_or("云端翻译失败")));
    if (!finished.output)
        return fail_with_refund(error("云端任务成功但缺少输出"));
    auto image_url = find_image_artifact_url(*finished.output);
    if (!image_url)
        return fail_with_refund(error("云端任务成功但未返回图片"));

    TRY(update_task_progress(request.db, task_id, 85, "正在下载翻译结果…"));
    auto inpainted = request.work_dir / "inpainted.png";
    auto project = request.work_dir / "project.json";
    TRY(download_artifact_to_file(*image_url, inpainted));
    TRY(write_cloud_project_json(request.file_name, inpainted, project));
    // The page holds only the downloaded image, so that image is its cover: nothing is rendered
    // and no local runtime is needed.
    TRY(copy_file_replacing(inpainted, request.work_dir / "cover.png"));
    return complete_task(request.db, task_id, inpainted, project);
}

} // namespace

Result<void> run_cloud_translation_flow(CloudTranslationRequest const& request, CloudFlowClock const& clock)
{
    auto run = run_flow(request, clock);
    if (run.ok())
        return run;
    // A service's error body may echo the request's Authorization header: the access token never
    // reaches the task's stored error.
    SecretRedactor redactor;
    redactor.add(request.params.access_token);
    redactor.add(trim(request.params.access_token));
    return error(redactor.redact(run.error()));
}

void install_cloud_translation()
{
    install_cloud_translation_runner([](CloudTranslationRequest const& request) {
        return run_cloud_translation_flow(request);
    });
}

} // namespace qv
