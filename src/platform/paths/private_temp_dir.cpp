#include "platform/paths/private_temp_dir.h"

#include "platform/environment.h"
#include "platform/os_error.h"
#include "platform/text.h"

#include <cerrno>
#include <optional>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absolute_env_path(char const* name)
{
    auto value = env_var(name);
    if (value && is_valid_utf8(*value) && fs::path(*value).is_absolute())
        return fs::path(*value);
    return std::nullopt;
}

// On disk, not in the memory-backed runtime folder: unpacked runtimes can be gigabytes.
fs::path private_temp_location()
{
    if (auto cache = absolute_env_path("XDG_CACHE_HOME"))
        return *cache / "quorvin-translate";
    if (auto home = absolute_env_path("HOME"))
        return *home / ".cache" / "quorvin-translate";
    return fmt::format("/tmp/quorvin-translate-{}", geteuid());
}

} // namespace

Result<fs::path> private_temp_dir()
{
    fs::path const dir = private_temp_location();
    std::error_code code;
    fs::create_directories(dir.parent_path(), code);
    if (code)
        return error(os_error_text(code));
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return error(last_os_error_text());
    // In a shared /tmp another user may have created the name first, or put a link there.
    struct stat info {};
    if (lstat(dir.c_str(), &info) != 0)
        return error(last_os_error_text());
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return error(fmt::format("temporary folder is not a private folder of this user: {}", path_text(dir)));
    if ((info.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0)
        return error(last_os_error_text());
    return dir;
}

} // namespace qv
