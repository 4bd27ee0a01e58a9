#include "engine/python_env.h"

#include <array>
#include <optional>

#include "platform/environment.h"
#include "platform/paths/app_folders.h"
#include "platform/paths/file_ops.h"
#include "platform/paths/path_helpers.h"
#include "platform/text.h"
#include "state/app_paths.h"
#include "state/ui_language.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> staged_python_folder()
{
    auto paths = app_paths();
    if (!paths.ok())
        return std::nullopt;
    auto folder = paths.value()->bundled_python_dir();
    std::error_code code;
    if (!folder.ok() || !fs::is_directory(folder.value(), code))
        return std::nullopt;
    return folder.value();
}

void set_python_path(ChildCommand& command)
{
    if (auto folder = staged_python_folder())
        command.set_env("PYTHONPATH", canonical_path_text(*folder));
}

} // namespace

fs::path resolve_python_resource(std::string_view relative_path)
{
    if (auto paths = app_paths(); paths.ok()) {
        if (auto folder = paths.value()->bundled_python_dir(); folder.ok())
            return folder.value() / relative_path;
    }
    return development_root_dir() / ".." / "python" / relative_path;
}

bool is_translation_runtime_ready()
{
    static constexpr std::array scripts { "scripts/run_pipeline.py", "scripts/ocr_service.py", "scripts/inpaint_service.py" };
    for (char const* script : scripts) {
        if (!entry_exists(resolve_python_resource(script)))
            return false;
    }
    auto paths = app_paths();
    return paths.ok() && paths.value()->runtime_python_exists();
}

Result<fs::path> python_executable()
{
    if (auto configured = env_var("QUORVIN_PYTHON"); configured && is_valid_utf8(*configured)
        && qv::is_regular_file(*configured))
        return fs::path(*configured);
    auto const* paths = TRY(app_paths());
    fs::path interpreter = paths->runtime_python_exe();
    if (!qv::is_regular_file(interpreter))
        return error("未安装 Python 运行环境，请先完成环境下载");
    return interpreter;
}

void apply_python_env(ChildCommand& command, fs::path const& interpreter)
{
    command.set_env("PYTHONUTF8", "1");
    command.set_env("PYTHONIOENCODING", "utf-8");
    command.set_env("PYTHONNOUSERSITE", "1");
    command.set_env("PYTHONUNBUFFERED", "1");
    command.remove_env("PYTHONHOME");
    if (auto home = python_home_dir(interpreter)) {
        command.set_env("PYTHONHOME", canonical_path_text(*home));
        command.working_dir = *home;
    }
    set_python_path(command);
}

void apply_models_env(ChildCommand& command)
{
    fs::path const models = resolve_python_resource("models");
    command.set_env("LAMA_MODEL", path_text(models / "lama" / "lama_fp32.onnx"));
    command.set_env("QUORVIN_MODELS_DIR", path_text(models));
}

void apply_fonts_env(ChildCommand& command)
{
    set_python_path(command);
    auto paths = app_paths();
    if (!paths.ok())
        return;
    if (auto fonts = paths.value()->editor_fonts_dir())
        command.set_env("QUORVIN_EDITOR_FONTS_DIR", canonical_path_text(*fonts));
}

void apply_app_env(ChildCommand& command)
{
    auto data_dir = app_data_dir();
    if (!data_dir.ok())
        return;
    command.set_env("QUORVIN_DATA_DIR", path_text(data_dir.value()));
    if (auto language = read_ui_language(data_dir.value()))
        command.set_env("QUORVIN_UI_LANGUAGE", *language);
    std::error_code ignored;
    fs::create_directories(data_dir.value() / "logs", ignored);
}

ChildCommand python_script_command(fs::path const& interpreter, fs::path const& script)
{
    ChildCommand command;
    command.program = interpreter;
    command.arguments.push_back(script.string());
    // The serve-mode token opens every command to whoever holds it; no script needs it.
    command.remove_env("QUORVIN_SERVE_TOKEN");
    return command;
}

} // namespace qv
