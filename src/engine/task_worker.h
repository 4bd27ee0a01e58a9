#pragma once

#include <string_view>

#include "engine/task_job.h"

namespace qv {

// The error text with which the pipeline runner reports a run ended by a pause; never stored.
inline constexpr std::string_view pipeline_paused_sentinel = "__pipeline_paused__";

inline constexpr std::string_view engine_not_ready_text = "翻译引擎尚未就绪，请等待预热完成";
inline constexpr std::string_view missing_cloud_token_text = "缺少云端登录凭证，请重新登录后重试";

// Runs one claimed task to its end on the calling thread, stores a failure when there is one, then
// runs one scheduling pass so a waiting task can take the freed slot.
void run_task_worker(TaskJob job);

} // namespace qv
