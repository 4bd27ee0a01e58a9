#include "platform/paths/app_folders.h"

#include "platform/environment.h"
#include "platform/os_error.h"
#include "platform/text.h"

#include <cerrno>
#include <fmt/format.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qv {

namespace fs = std::filesystem;

namespace {

// A variable usable as a folder: set, valid text and not empty.
std::optional<fs::path> folder_variable(std::string_view name)
{
    auto value = env_var(name);
    if (!value || value->empty() || !is_valid_utf8(*value))
        return std::nullopt;
    return fs::path(*value);
}

// XDG base-folder variables count only when they hold an absolute path.
std::optional<fs::path> xdg_folder(std::string_view name)
{
    auto folder = folder_variable(name);
    if (!folder || !folder->is_absolute())
        return std::nullopt;
    return folder;
}

Result<fs::path> home_dir()
{
    if (auto home = folder_variable("HOME"); home && home->is_absolute())
        return *home;
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    int const status = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (status != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/')
        return error("could not determine the home folder");
    return fs::path(found->pw_dir);
}

} // namespace

Result<fs::path> data_dir_location()
{
    if (auto program_data = folder_variable("PROGRAMDATA")) {
        // A relative value is taken from the working folder, which may itself be gone.
        std::error_code code;
        fs::path const absolute = fs::absolute(*program_data, code);
        if (code)
            return error(os_error_text(code));
        return absolute / app_identifier;
    }
    if (auto data_home = xdg_folder("XDG_DATA_HOME"))
        return *data_home / app_identifier;
    return TRY(home_dir()) / ".local" / "share" / app_identifier;
}

Result<fs::path> data_root_dir()
{
    fs::path const dir = TRY(data_dir_location());
    std::error_code code;
    fs::create_directories(dir.parent_path(), code);
    if (!code && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        code = std::error_code(errno, std::generic_category());
    if (!code && !fs::is_directory(dir, code) && !code)
        code = std::make_error_code(std::errc::not_a_directory);
    if (code)
        return error(fmt::format("无法创建数据目录 {}: {}", path_text(dir), os_error_text(code)));
    return dir;
}

Result<fs::path> legacy_data_dir()
{
    if (auto config_home = xdg_folder("XDG_CONFIG_HOME"))
        return *config_home / app_identifier;
    return TRY(home_dir()) / ".config" / app_identifier;
}

std::optional<fs::path> resource_dir()
{
    std::error_code code;
    fs::path const executable = fs::read_symlink("/proc/self/exe", code);
    if (code)
        return std::nullopt;
    fs::path resources = executable.parent_path() / "resources";
    if (!fs::is_directory(resources, code))
        return std::nullopt;
    return resources;
}

fs::path development_root_dir() { return QV_DEVELOPMENT_ROOT; }

fs::path runtime_python_relative_path() { return fs::path("envs") / "quorvin-translate" / "bin" / "python3"; }

std::optional<fs::path> python_home_dir(fs::path const& interpreter)
{
    std::error_code code;
    fs::path resolved = fs::canonical(interpreter, code);
    if (code)
        resolved = interpreter;
    std::vector<fs::path> candidates;
    if (resolved.has_parent_path()) {
        candidates.push_back(resolved.parent_path());
        if (candidates.back().has_parent_path() && candidates.back().parent_path() != candidates.back())
            candidates.push_back(candidates.back().parent_path());
    }
    for (auto const& candidate : candidates) {
        for (auto it = fs::directory_iterator(candidate / "lib", code); !code && it != fs::directory_iterator();
             it.increment(code)) {
            std::error_code ignored;
            if (it->path().filename().string().starts_with("python3.")
                && fs::is_directory(it->path() / "encodings", ignored))
                return candidate;
        }
        code.clear();
    }
    return std::nullopt;
}

} // namespace qv
