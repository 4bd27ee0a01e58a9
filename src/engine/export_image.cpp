#include "engine/export_image.h"

#include <fmt/format.h>

#include "engine/python_env.h"
#include "engine/work_folder.h"
#include "platform/paths/file_ops.h"
#include "platform/text.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Only the root and the empty path have no parent; a bare name's parent is the current folder.
bool has_parent(fs::path const& path) { return path.has_relative_path(); }

std::vector<std::string> components(fs::path const& path)
{
    std::vector<std::string> parts;
    for (auto const& part : path) {
        if (!part.empty())
            parts.push_back(part.string());
    }
    return parts;
}

// The work folder's cover when it was rendered from the project as it is now (not older than it).
bool cover_is_current(fs::path const& project_json)
{
    fs::path const cover = project_json.parent_path() / "cover.png";
    if (!qv::is_regular_file(cover))
        return false;
    std::error_code cover_error;
    std::error_code project_error;
    auto const cover_time = fs::last_write_time(cover, cover_error);
    auto const project_time = fs::last_write_time(project_json, project_error);
    return !cover_error && !project_error && cover_time >= project_time;
}

} // namespace

Result<void> run_export_script(fs::path const& project_json, fs::path const& output)
{
    fs::path const script = resolve_python_resource("scripts/export_translated.py");
    fs::path const interpreter = TRY(python_executable());
    ChildCommand command = python_script_command(interpreter, script);
    command.arguments.insert(command.arguments.end(), { "--project", project_json.string(), "--output", output.string() });
    apply_python_env(command, interpreter);
    apply_fonts_env(command);
    command.stdin_mode = StdinMode::Empty;

    auto child = TRY(ChildProcess::spawn(command));
    auto const captured = TRY(child.collect_output());
    if (captured.status.success())
        return {};
    std::string stderr_text = lossy_utf8(captured.stderr_bytes);
    if (trim(stderr_text).empty())
        return error(fmt::format("Failed to export translated image to {}", path_text(output)));
    return error(std::move(stderr_text));
}

Result<void> export_project_image(fs::path const& project_json, fs::path const& output)
{
    if (output.has_parent_path())
        TRY(create_dirs(output.parent_path()));
    return run_export_script(project_json, output);
}

Result<fs::path> ensure_project_cover(fs::path const& folder, fs::path const& project_json)
{
    fs::path cover = folder / "cover.png";
    if (qv::is_regular_file(cover))
        return cover;
    TRY(export_project_image(project_json, cover));
    return cover;
}

std::string cover_path_string(fs::path const& folder) { return path_text(folder / "cover.png"); }

Result<void> export_rendered_image(fs::path const& project_json, fs::path const& fallback_image, fs::path const& target)
{
    if (target.has_parent_path())
        TRY(create_dirs(target.parent_path()));
    if (!has_parent(project_json))
        return error("Invalid project.json path");
    if (!qv::is_regular_file(project_json))
        return copy_file_replacing(fallback_image, target);
    // The pipeline renders the cover from the finished project: the same picture, no second render.
    if (cover_is_current(project_json))
        return copy_file_replacing(project_json.parent_path() / "cover.png", target);
    fs::path const cache = project_json.parent_path() / ".export-cache.png";
    TRY(run_export_script(project_json, cache));
    TRY(copy_file_replacing(cache, target));
    remove_file_quietly(cache);
    return {};
}

fs::path translated_output_path(fs::path const& folder, fs::path const& picked_file)
{
    std::string const name = picked_file.filename().string();
    auto extension = file_name_extension(name);
    std::string stem = extension ? name.substr(0, name.size() - extension->size() - 1) : name;
    if (stem.empty() || !is_valid_utf8(stem))
        stem = "image";
    if (!extension || !is_valid_utf8(*extension))
        extension = "png";
    return folder / fmt::format("{}_translated.{}", stem, *extension);
}

Result<std::optional<fs::path>> export_task_output(TranslationTask const& task, fs::path const& project_json,
    fs::path const& inpainted_image)
{
    if (!task.original_path)
        return std::optional<fs::path>();
    fs::path const picked(*task.original_path);
    std::string const mode = task.save_mode.value_or(std::string(save_mode_overwrite));
    fs::path target;
    if (mode == save_mode_custom_dir) {
        if (!task.output_dir)
            return error("Output directory is required");
        target = translated_output_path(*task.output_dir, picked);
    } else if (mode == save_mode_overwrite) {
        target = picked;
    } else if (mode == save_mode_same_dir) {
        if (!has_parent(picked))
            return error(fmt::format("Invalid original path: {}", *task.original_path));
        target = translated_output_path(picked.parent_path(), picked);
    } else {
        return error(fmt::format("Unknown save mode: {}", mode));
    }
    TRY(export_rendered_image(project_json, inpainted_image, target));
    return std::optional(target);
}

void push_unique_path(std::vector<fs::path>& paths, fs::path const& path)
{
    if (path.empty())
        return;
    auto const key = components(path);
    for (auto const& listed : paths) {
        if (components(listed) == key)
            return;
    }
    paths.push_back(path);
}

std::vector<fs::path> collect_scoped_paths(std::vector<std::string> const& paths, std::optional<std::string> const& output_dir)
{
    std::vector<fs::path> collected;
    for (auto const& path : paths)
        push_unique_path(collected, path);
    if (output_dir)
        push_unique_path(collected, *output_dir);
    return collected;
}

} // namespace qv
