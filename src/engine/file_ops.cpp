#include "engine/file_ops.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_error.h"
#include "platform/process/unique_fd.h"
#include "platform/uuid.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

Result<void> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        auto const written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return error(last_os_error_text());
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

} // namespace

Result<void> create_dirs(fs::path const& folder)
{
    std::error_code code;
    fs::create_directories(folder, code);
    if (code)
        return error(os_error_text(code));
    return {};
}

Result<void> write_file_bytes(fs::path const& path, std::string_view bytes)
{
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid())
        return error(last_os_error_text());
    return write_all(fd.get(), bytes);
}

Result<void> write_private_file(fs::path const& path, std::string_view bytes)
{
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid() || ::fchmod(fd.get(), 0600) != 0)
        return error(last_os_error_text());
    return write_all(fd.get(), bytes);
}

std::optional<std::string> read_file_bytes(fs::path const& path, std::error_code& code)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        code = std::error_code(errno, std::system_category());
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        auto const count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            code = std::error_code(errno, std::system_category());
            return std::nullopt;
        }
        if (count == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

Result<std::string> read_file_bytes(fs::path const& path)
{
    std::error_code code;
    auto bytes = read_file_bytes(path, code);
    if (!bytes)
        return error(os_error_text(code));
    return std::move(*bytes);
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

void remove_file_quietly(fs::path const& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

Result<void> copy_file_replacing(fs::path const& source, fs::path const& target)
{
    std::string const bytes = TRY(read_file_bytes(source));
    fs::path temporary = target;
    temporary += ".tmp-" + uuid_v4();
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd.valid())
        return error(last_os_error_text());
    auto written = write_all(fd.get(), bytes);
    if (written.ok() && ::fsync(fd.get()) != 0)
        written = error(last_os_error_text());
    fd.reset();
    if (written.ok() && ::rename(temporary.c_str(), target.c_str()) != 0)
        written = error(last_os_error_text());
    if (!written.ok())
        remove_file_quietly(temporary);
    return written;
}

} // namespace qv
