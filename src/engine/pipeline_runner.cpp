#include "engine/pipeline_runner.h"

#include <fmt/format.h>

#include "db/task_queries.h"
#include "db/task_transitions.h"
#include "engine/pipeline_command.h"
#include "engine/pipeline_slot.h"
#include "engine/process_registry.h"
#include "engine/progress_event.h"
#include "engine/python_env.h"
#include "engine/task_completion.h"
#include "engine/task_worker.h"
#include "engine/work_folder.h"
#include "platform/process/line_reader.h"
#include "platform/text.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr char const* not_running_text = "Pipeline process is not running";

Result<void> paused_run() { return error(std::string(pipeline_paused_sentinel)); }

// A relative result path from the pipeline is taken inside the work folder.
fs::path result_path(std::optional<std::string> const& reported, fs::path const& work_dir, char const* default_name)
{
    if (!reported)
        return work_dir / default_name;
    fs::path path(*reported);
    return path.is_relative() ? work_dir / path : path;
}

// Any stage word that is not an active status is stored as `running`, so a progress line can
// never finish, fail, pause or requeue a task by itself.
TaskStatus progress_status(std::optional<std::string> const& stage)
{
    TaskStatus const status = parse_task_status(stage.value_or("running"));
    return is_active_status(status) ? status : TaskStatus::Running;
}

Result<void> handle_event(PipelineRun const& run, ProgressEvent const& event, SecretRedactor const& redactor,
    bool& finished)
{
    if (event.type == "progress") {
        auto db = TRY(run.db->lock());
        auto written = set_task_progress(*db, run.task_id, progress_status(event.stage), event.progress.value_or(0),
            event.message.value_or(""));
        finished = !written.ok();
        return written;
    }
    finished = event.type == "paused" || event.type == "completed" || event.type == "error";
    if (event.type == "paused") {
        std::string const stage = event.stage.value_or("ocr");
        TRY(write_resume_marker(run.work_dir, resume_stage_after(stage)));
        auto db = TRY(run.db->lock());
        return mark_task_paused(*db, run.task_id, stage);
    }
    if (event.type == "completed") {
        return complete_task(run.db, run.task_id, result_path(event.inpainted_path, run.work_dir, "inpainted.png"),
            result_path(event.project_json_path, run.work_dir, "project.json"));
    }
    if (event.type == "error") {
        std::string const message = redactor.redact(event.error.value_or("Unknown pipeline error"));
        {
            auto db = TRY(run.db->lock());
            TRY(mark_task_failed(*db, run.task_id, message));
        }
        return error(message);
    }
    return {};
}

Result<void> finish_after_exit(PipelineRun const& run, PipelineSlot& pipeline, std::optional<StderrDrain>& drain)
{
    auto process = TRY(pipeline.take_process());
    if (!process)
        return pipeline.killed() ? paused_run() : error(not_running_text);
    auto const status = TRY(process->wait());
    process.reset();
    auto const lines = join_stderr_drain(drain);
    if (is_task_paused(run.db, run.task_id))
        return paused_run();
    if (status.success())
        return finish_pipeline_outputs(run.db, run.task_id, run.work_dir);
    std::string joined;
    for (auto const& line : lines)
        joined += (joined.empty() ? "" : "\n") + line;
    if (!trim(joined).empty())
        return error(std::move(joined));
    return error(fmt::format("Python pipeline exited with status {}", status.text()));
}

} // namespace

bool is_task_paused(SharedDatabase const& db, std::string_view task_id)
{
    auto locked = db->lock();
    if (!locked.ok())
        return false;
    auto task = fetch_task(*locked.value(), task_id);
    return task.ok() && task.value() && task.value()->status == TaskStatus::Paused;
}

Result<void> run_pipeline(PipelineRun const& run)
{
    auto prepared = TRY(build_pipeline_command(run));

    PipelineSlot pipeline(run.processes, run.task_id);
    auto spawned = ChildProcess::spawn(prepared.command);
    if (!spawned.ok()) {
        auto interpreter = python_executable();
        return error(fmt::format("Failed to start Python pipeline ({}): {}",
            interpreter.ok() ? path_text(interpreter.value()) : "python", spawned.error()));
    }
    auto process = std::make_shared<ChildProcess>(spawned.release_value());
    LineReader output(*process->take_stdout());
    auto drain = start_stderr_drain(*process->take_stderr(), prepared.redactor);
    if (!drain.ok()) {
        // Nothing would read its standard error, so the pipeline could block for good.
        (void)process->kill();
        (void)process->wait();
        auto interpreter = python_executable();
        return error(fmt::format("Failed to start Python pipeline ({}): {}",
            interpreter.ok() ? path_text(interpreter.value()) : "python", drain.error()));
    }
    std::optional<StderrDrain> stderr_lines(drain.release_value());
    pipeline.adopt(std::move(process));

    for (;;) {
        auto line = output.read_line();
        if (pipeline.killed())
            return paused_run();
        if (is_task_paused(run.db, run.task_id)) {
            pipeline.kill();
            return paused_run();
        }
        if (!line.ok())
            return line.release_error();
        if (line.value().status == LineStatus::EndOfStream)
            break;
        if (trim(line.value().text).empty())
            continue;
        auto event = read_progress_event(line.value().text);
        if (!event)
            continue;
        bool finished = false;
        auto handled = handle_event(run, *event, prepared.redactor, finished);
        if (finished || !handled.ok())
            return handled;
    }
    return finish_after_exit(run, pipeline, stderr_lines);
}

} // namespace qv
