#pragma once

#include <filesystem>
#include <string_view>

#include "platform/process/child_process.h"
#include "platform/result.h"

namespace qv {

// Where a file of the application's Python code lies: inside the staged copy in the data folder,
// or beside the development tree when that copy cannot be provided. Never checked for existence.
std::filesystem::path resolve_python_resource(std::string_view relative_path);

// The three scripts and the installed interpreter are present (QUORVIN_PYTHON plays no part).
bool is_translation_runtime_ready();

// QUORVIN_PYTHON when it names a regular file, else the installed interpreter; fails with
// "未安装 Python 运行环境，请先完成环境下载" when that is missing.
Result<std::filesystem::path> python_executable();

// The environment changes of a Python child, each added on top of what the command already has.
void apply_python_env(ChildCommand& command, std::filesystem::path const& interpreter);
void apply_models_env(ChildCommand& command);
void apply_fonts_env(ChildCommand& command);
void apply_app_env(ChildCommand& command);

// A command for a script of the Python code: the interpreter with the script as first argument,
// without the serve-mode token in its environment.
ChildCommand python_script_command(std::filesystem::path const& interpreter, std::filesystem::path const& script);

} // namespace qv
