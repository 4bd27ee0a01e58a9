#include "platform/paths/private_temp_dir.h"

#include "platform/environment.h"
#include "platform/os_error.h"
#include "platform/text.h"

#include <cerrno>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace fs = std::filesystem;

namespace {

fs::path private_temp_location()
{
    auto runtime_dir = env_var("XDG_RUNTIME_DIR");
    if (runtime_dir && is_valid_utf8(*runtime_dir) && fs::path(*runtime_dir).is_absolute())
        return fs::path(*runtime_dir) / "quorvin-translate";
    return fmt::format("/tmp/quorvin-translate-{}", geteuid());
}

} // namespace

Result<fs::path> private_temp_dir()
{
    fs::path const dir = private_temp_location();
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
