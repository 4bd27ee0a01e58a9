#include "platform/paths/file_ops.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_error.h"
#include "platform/process/unique_fd.h"
#include "platform/uuid.h"

namespace qv {

namespace fs = std::filesystem;

Result<void> create_dirs(fs::path const& folder)
{
    std::error_code code;
    fs::create_directories(folder, code);
    if (code)
        return error(os_error_text(code));
    return {};
}

Result<void> write_private_file(fs::path const& path, std::string_view bytes)
{
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid() || ::fchmod(fd.get(), 0600) != 0)
        return error(last_os_error_text());
    return write_all(fd.get(), bytes);
}

bool entry_exists(fs::path const& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool is_regular_file(fs::path const& path)
{
    std::error_code code;
    return fs::is_regular_file(path, code);
}

bool is_real_dir(fs::path const& path)
{
    std::error_code failed;
    return fs::is_directory(fs::symlink_status(path, failed));
}

void remove_file_quietly(fs::path const& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

Result<void> copy_file_replacing(fs::path const& source, fs::path const& target)
{
    std::string const bytes = TRY(read_file_bytes(source));
    // A link picked as the target stays a link: the file it points to is the one replaced.
    std::error_code unresolved;
    fs::path destination = fs::canonical(target, unresolved);
    if (unresolved)
        destination = target;
    // The temporary name does not grow the target's, so a name near the length limit still works.
    fs::path const temporary = destination.parent_path() / (".tmp-" + uuid_v4());
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd.valid())
        return error(last_os_error_text());
    auto written = write_all(fd.get(), bytes);
    // The replaced file keeps its permissions.
    struct stat existing {};
    if (written.ok() && ::stat(destination.c_str(), &existing) == 0 && ::fchmod(fd.get(), existing.st_mode & 07777) != 0)
        written = error(last_os_error_text());
    if (written.ok() && ::fsync(fd.get()) != 0)
        written = error(last_os_error_text());
    fd.reset();
    if (written.ok() && ::rename(temporary.c_str(), destination.c_str()) != 0)
        written = error(last_os_error_text());
    if (!written.ok())
        remove_file_quietly(temporary);
    return written;
}

} // namespace qv
