#include "engine/task_completion.h"

#include <cstdio>
#include <fmt/format.h>

#include "db/project_queries.h"
#include "db/task_queries.h"
#include "db/task_transitions.h"
#include "engine/export_image.h"
#include "engine/translation_note.h"
#include "platform/paths/file_ops.h"
#include "platform/text.h"
#include "platform/uuid.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

Result<void> store_completion(Database& db, std::string_view task_id, std::string const& inpainted_text,
    std::string const& project_text, std::optional<std::string> const& target_text,
    std::optional<std::string> const& export_error, std::optional<std::string> const& note)
{
    TRY(mark_task_completed(db, task_id, inpainted_text, project_text));
    TRY(set_task_translation_note(db, task_id, note));
    if (target_text)
        TRY(set_task_output_path(db, task_id, *target_text));
    if (export_error)
        TRY(set_task_progress(db, task_id, TaskStatus::Completed, 100, fmt::format("翻译完成，导出失败: {}", *export_error)));
    return {};
}

} // namespace

Result<void> complete_task(SharedDatabase const& db, std::string_view task_id, fs::path const& inpainted_image,
    fs::path const& project_json)
{
    std::string const inpainted_text = path_text(inpainted_image);
    std::string const project_text = path_text(project_json);
    auto const task = TRY([&]() -> Result<std::optional<TranslationTask>> {
        auto locked = TRY(db->lock());
        return fetch_task(*locked, task_id);
    }());
    if (!task)
        return error(task_not_found_text(task_id));
    if (task->status == TaskStatus::Paused)
        return {};

    fs::path const cover = TRY(ensure_project_cover(task->work_dir, project_json));
    std::string const cover_text = path_text(cover);

    std::optional<std::string> target_text;
    std::optional<std::string> export_error;
    if (task->original_path) {
        auto exported = export_task_output(*task, project_json, inpainted_image);
        if (exported.ok() && exported.value()) {
            target_text = path_text(*exported.value());
        } else if (!exported.ok()) {
            std::string const line = fmt::format("[complete_task] export failed for {}: {}\n", task_id, exported.error());
            std::fwrite(line.data(), 1, line.size(), stderr);
            export_error = exported.error();
        }
    }

    auto const note = untranslated_note(task->work_dir);
    std::string const project_id = uuid_v4();
    // One commit: the completed state shows with its note, output and project, never without them.
    auto locked = TRY(db->lock());
    return locked->committed_together([&]() -> Result<void> {
        TRY(store_completion(*locked, task_id, inpainted_text, project_text, target_text, export_error, note));
        auto const project = TRY(ensure_project_for_task(*locked, project_id, task_id, cover_text, project_text));
        return set_project_source_image(*locked, project.id, cover_text);
    });
}

Result<void> finish_pipeline_outputs(SharedDatabase const& db, std::string_view task_id, fs::path const& work_dir)
{
    fs::path const project_json = work_dir / "project.json";
    fs::path const inpainted = work_dir / "inpainted.png";
    if (!entry_exists(project_json) || !entry_exists(inpainted))
        return error("Pipeline finished without producing project.json");
    return complete_task(db, task_id, inpainted, project_json);
}

} // namespace qv
