/*
 * Finds, reads and, when asked, creates the file that holds the per-user key, and keeps the last
 * key loaded in memory. A load works out the path, takes a process-wide lock, tries the cache if
 * the caller may not create a key, then reads the file and creates it only if it is absent. A file
 * of the wrong kind or size is an error and is never replaced, since a new key could not open what
 * the old one sealed.
 */
#include "platform/secrets/data_protection_key.h"

#include "platform/environment.h"
#include "platform/os_error.h"
#include "platform/paths/file_ops.h"
#include "platform/text.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qv {

namespace {

// Closes its descriptor on every way out of a function; it can be neither copied nor moved, so
// there is one owner.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Prefers HOME and falls back to the password database entry of the effective user. Both must be
// absolute paths, since a relative one would make the key's place depend on the working folder.
std::optional<std::string> home_folder()
{
    if (auto home = env_var("HOME"); home && !home->empty() && home->front() == '/')
        return home;
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir
        && found->pw_dir[0] == '/')
        return std::string(found->pw_dir);
    return std::nullopt;
}

std::string damaged_key_text(std::filesystem::path const& path)
{
    return "data protection key is damaged: " + path_text(path);
}

// Reads the key; an absent file gives no value and no error.
Result<std::optional<DataProtectionKey>> read_key_file(std::filesystem::path const& path)
{
    // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link; that is
    // reported as an error, not as an absent key.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.get() < 0) {
        if (errno == ENOENT)
            return std::optional<DataProtectionKey>();
        return error(last_os_error_text());
    }
    struct stat status {};
    if (fstat(file.get(), &status) != 0)
        return error(last_os_error_text());
    // A short or long file is refused before reading, so a partial key is never used.
    if (!S_ISREG(status.st_mode) || status.st_size != static_cast<off_t>(data_protection_key_size))
        return error(damaged_key_text(path));
    DataProtectionKey key {};
    std::size_t done = 0;
    while (done < key.size()) {
        // A read may return fewer bytes than asked for, so the loop goes on from where it stopped.
        // Running out of data early means the file shrank after the size check.
        ssize_t const count = ::read(file.get(), key.data() + done, key.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return error(last_os_error_text());
        if (count == 0)
            return error(damaged_key_text(path));
        done += static_cast<std::size_t>(count);
    }
    return std::optional<DataProtectionKey>(key);
}

// Goes on after short writes and EINTR until all bytes are handed to the kernel; a size of zero
// succeeds at once.
Result<void> write_all(int fd, std::uint8_t const* bytes, std::size_t size)
{
    while (size > 0) {
        ssize_t const count = ::write(fd, bytes, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return error(last_os_error_text());
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return {};
}

// Writes a new key under a temporary name and links it into place, so another process creating
// the key at the same moment either wins whole or loses whole; the loser reads the winner's key.
Result<DataProtectionKey> create_key_file(std::filesystem::path const& path)
{
    auto const folder = path.parent_path();
    TRY(create_dirs(folder.parent_path()));
    // An existing folder is accepted and keeps the mode it has.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return error(last_os_error_text());

    // The temporary file lies in the key's own folder because a hard link cannot cross file
    // systems.
    std::string temporary = (folder / "data-protection.key.XXXXXX").string();
    FileDescriptor file(::mkstemp(temporary.data()));
    if (file.get() < 0)
        return error(last_os_error_text());
    DataProtectionKey key {};
    randombytes_buf(key.data(), key.size());
    auto written = write_all(file.get(), key.data(), key.size());
    // The bytes are flushed to disk before the link below gives them their final name, so that
    // name does not appear ahead of the contents.
    if (written.ok() && (::fchmod(file.get(), 0600) != 0 || ::fsync(file.get()) != 0))
        written = error(last_os_error_text());
    if (!written.ok()) {
        ::unlink(temporary.c_str());
        return written.release_error();
    }
    // Unlike rename, link fails with EEXIST when the name is taken, so an existing key is never
    // overwritten. The errno is saved because the unlink that follows may change it.
    int const linked = ::link(temporary.c_str(), path.c_str());
    int const link_error = errno;
    ::unlink(temporary.c_str());
    if (linked == 0)
        return key;
    if (link_error != EEXIST)
        return error(os_error_text(link_error));
    auto existing = TRY(read_key_file(path));
    if (!existing)
        return error(damaged_key_text(path));
    return *existing;
}

struct CachedKey {
    std::filesystem::path path;
    DataProtectionKey key;
};

} // namespace

// A relative XDG_CONFIG_HOME counts as unset, and the home folder is looked up only then.
Result<std::filesystem::path> data_protection_key_path()
{
    std::filesystem::path base;
    if (auto config = env_var("XDG_CONFIG_HOME"); config && !config->empty() && config->front() == '/') {
        base = *config;
    } else {
        auto home = home_folder();
        if (!home)
            return error("no home folder for the data protection key");
        base = std::filesystem::path(*home) / ".config";
    }
    return base / "quorvin-translate" / "data-protection.key";
}

Result<DataProtectionKey> load_data_protection_key(CreateKey create)
{
    // Reading uses the key as last loaded from its location, since a task list would otherwise read
    // the file once per secret; sealing, which is rare, reads the file again so it never seals with
    // a key that is no longer on disk.
    static std::mutex lock;
    // Guarded by the lock, which is also held while a key is created, so threads of this process
    // do not race to create one. A failed load leaves the cached entry as it was.
    static std::optional<CachedKey> cached;

    auto path = TRY(data_protection_key_path());
    std::lock_guard guard(lock);
    // The path is compared because the environment may have changed since the key was cached.
    if (create == CreateKey::Never && cached && cached->path == path)
        return cached->key;
    auto existing = TRY(read_key_file(path));
    if (!existing && create == CreateKey::Never)
        return error("data protection key not found: " + path_text(path));
    auto key = existing ? *existing : TRY(create_key_file(path));
    cached = CachedKey {std::move(path), key};
    return key;
}

} // namespace qv
