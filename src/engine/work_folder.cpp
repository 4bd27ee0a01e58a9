#include "engine/work_folder.h"

#include <array>
#include <fmt/format.h>

#include "platform/json/strict_json.h"
#include "platform/os_error.h"
#include "platform/paths/file_ops.h"
#include "platform/text.h"
#include "state/data_dir_files.h"
#include "state/legacy_migration.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

std::string source_extension(std::string_view file_name)
{
    auto extension = file_name_extension(file_name);
    if (!extension || !is_valid_utf8(*extension))
        return "png";
    return *extension;
}

} // namespace

std::optional<std::string> file_name_extension(std::string_view file_name)
{
    std::string const name = fs::path(file_name).filename().string();
    auto const dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return std::nullopt;
    return name.substr(dot + 1);
}

Result<void> write_task_meta(fs::path const& work_dir, std::string_view file_name)
{
    TRY(create_dirs(work_dir));
    return write_file_bytes(work_dir / "task.meta.json",
        write_json_text(nlohmann::json { { "fileName", std::string(file_name) } }));
}

Result<fs::path> store_source_image(fs::path const& work_dir, std::string_view file_name, std::string_view bytes)
{
    TRY(create_dirs(work_dir));
    fs::path const stored = work_dir / ("source." + source_extension(file_name));
    TRY(write_file_bytes(stored, bytes));
    return stored;
}

Result<ImportedSource> import_source_file(fs::path const& work_dir, fs::path const& source)
{
    if (!qv::is_regular_file(source))
        return error(fmt::format("FILE_ACCESS_SYSTEM_SETTINGS: 找不到源文件: {}", path_text(source)));
    std::string const name = source.filename().string();
    if (name.empty() || !is_valid_utf8(name))
        return error(fmt::format("Invalid source path: {}", path_text(source)));
    std::error_code code;
    auto bytes = read_file_bytes(source, code);
    if (!bytes)
        return error(file_read_error(source, code));
    fs::path const stored = TRY(store_source_image(work_dir, name, *bytes));
    return ImportedSource { stored, name };
}

Result<void> write_resume_marker(fs::path const& work_dir, std::string_view stage)
{
    return write_file_bytes(work_dir / resume_marker_name, stage);
}

Result<void> write_pause_markers(fs::path const& work_dir, std::string_view stage)
{
    TRY(write_resume_marker(work_dir, stage));
    return write_file_bytes(work_dir / paused_marker_name, "");
}

std::optional<std::string> read_resume_marker(fs::path const& work_dir)
{
    auto bytes = read_file_bytes(work_dir / resume_marker_name);
    if (!bytes.ok() || !is_valid_utf8(bytes.value()))
        return std::nullopt;
    auto const stage = trim(bytes.value());
    if (stage.empty())
        return std::nullopt;
    return std::string(stage);
}

void clear_pause_marker(fs::path const& work_dir) { remove_file_quietly(work_dir / paused_marker_name); }

void clear_resume_marker(fs::path const& work_dir) { remove_file_quietly(work_dir / resume_marker_name); }

void clear_task_outputs(fs::path const& work_dir)
{
    static constexpr std::array names { "ocr.json", "ocr_debug.png", "mask.png", "inpainted.png", "translations.json",
        "project.json", "cover.png", paused_marker_name, resume_marker_name };
    for (char const* name : names)
        remove_file_quietly(work_dir / name);
}

Result<void> remove_work_dir(fs::path const& data_dir, fs::path const& work_dir)
{
    fs::path const mapped = remap_legacy_app_data_path(work_dir, data_dir);
    std::error_code code;
    auto const status = fs::symlink_status(mapped, code);
    if (code || !fs::exists(status))
        return {};
    fs::path const canonical_work = fs::canonical(mapped, code);
    if (code)
        return error(os_error_text(code));
    fs::path const canonical_tasks = fs::canonical(data_dir / "tasks", code);
    if (code)
        return error(os_error_text(code));
    auto work_part = canonical_work.begin();
    for (auto const& part : canonical_tasks) {
        if (work_part == canonical_work.end() || *work_part != part)
            return error("Refusing to delete work directory outside app data");
        ++work_part;
    }
    if (work_part == canonical_work.end())
        return error("Refusing to delete work directory outside app data");
    if (!fs::is_directory(canonical_work, code))
        return {};
    fs::remove_all(canonical_work, code);
    if (code)
        return error(os_error_text(code));
    return {};
}

} // namespace qv
