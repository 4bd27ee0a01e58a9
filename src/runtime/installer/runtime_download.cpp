/*
 * Downloads a runtime archive on a detached thread, checks it, unpacks it into a staging folder
 * and installs the result. Starting claims the shared progress record under its lock, and that
 * claim is what refuses a second start while one is running. The worker then moves the record
 * through downloading, extracting and installing to completed; an error from any step comes back
 * to the thread's main function, which marks the record as failed. The digest is compared before
 * anything is unpacked.
 */
#include "runtime/installer/runtime_download.h"

#include <fcntl.h>
#include <pthread.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/http/http_client.h"
#include "platform/os_error.h"
#include "platform/paths/file_io.h"
#include "platform/paths/file_ops.h"
#include "platform/paths/private_temp_dir.h"
#include "platform/process/unique_fd.h"
#include "platform/text.h"
#include "runtime/installer/runtime_layout.h"
#include "runtime/installer/seven_zip.h"
#include "state/app_paths.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr auto download_wait_limit = std::chrono::seconds(3600);
constexpr std::size_t download_buffer_size = 256 * 1024;
constexpr std::string_view thread_name = "translate-runtime-download";
constexpr std::string_view staging_prefix = "staging-";

// Old staging folders: real folders whose names are text beginning with "staging-".
void remove_old_staging_dirs(fs::path const& staging_root)
{
    std::error_code failed;
    // Folders are gathered first and removed afterwards, because deleting entries during a
    // directory walk leaves it unspecified what the walk still sees. If the root cannot be listed,
    // the loop ends and nothing more is gathered.
    std::vector<fs::path> old;
    for (auto it = fs::directory_iterator(staging_root, failed); !failed && it != fs::directory_iterator();
         it.increment(failed)) {
        auto const name = it->path().filename().native();
        if (is_valid_utf8(name) && name.starts_with(staging_prefix) && is_real_dir(it->path()))
            old.push_back(it->path());
    }
    for (auto const& folder : old)
        (void)remove_staging_dir(folder);
}

std::string milliseconds_since_epoch()
{
    auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    // A clock set before 1970 gives 0, which keeps a minus sign out of the folder name.
    return std::to_string(std::max<std::int64_t>(since.count(), 0));
}

class Sha256 {
public:
    Sha256() { crypto_hash_sha256_init(&m_state); }
    void update(std::string_view bytes)
    {
        crypto_hash_sha256_update(&m_state, reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size());
    }
    // Finishes the hash state, so call it once, after the last update.
    std::string hex()
    {
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256_final(&m_state, digest);
        std::string text;
        for (auto byte : digest)
            text += fmt::format("{:02x}", byte);
        return text;
    }

private:
    crypto_hash_sha256_state m_state;
};

// Streams the body into the archive through one buffer and returns the digest of what was written.
// With a stated length the percent follows every read, never reaching 100.
Result<std::string> copy_body_to_archive(PoisonableMutex<RuntimeInstallProgress>& progress, HttpResponse& response,
    fs::path const& archive)
{
    // O_TRUNC clears an archive left by an earlier run that stopped before its cleanup.
    UniqueFd file(::open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.valid())
        return error(last_os_error_text());
    auto const length = response.content_length();
    std::vector<char> buffer(download_buffer_size, 0);
    Sha256 digest;
    std::uint64_t total = 0;
    while (true) {
        auto count = response.read_some(buffer);
        if (!count.ok())
            return error((length ? "下载中断: " : "runtime_bundle_download_failed:") + count.error());
        if (count.value() == 0)
            break;
        // Only the bytes from this read are used; the rest of the buffer may hold data from
        // earlier reads.
        std::string_view bytes(buffer.data(), count.value());
        if (auto written = write_all(file.get(), bytes); !written.ok())
            return error((length ? "runtime_bundle_write_failed:" : "runtime_bundle_download_failed:") + written.error());
        digest.update(bytes);
        total += count.value();
        if (length) {
            // With a length of 1,000,000 bytes, 262,144 received gives about 26.2. The last read
            // would give 100 but is held at 99, since the archive has yet to be checked and
            // unpacked.
            double percent = std::min(static_cast<double>(total) / static_cast<double>(*length) * 100.0, 99.0);
            TRY(set_install_progress(progress, "downloading", percent, "downloading"));
        }
    }
    // Write errors that the system reports late surface here, before the digest is returned.
    if (::fsync(file.get()) != 0)
        return error(last_os_error_text());
    return digest.hex();
}

} // namespace

// These names must match the phases set during an install; with any other phase, such as "failed"
// or "completed", a new one may start.
bool is_install_running(RuntimeInstallProgress const& progress)
{
    return progress.phase == "downloading" || progress.phase == "extracting" || progress.phase == "installing";
}

// Replaces the whole record, so nothing from an earlier phase or run stays in it.
Result<void> set_install_progress(PoisonableMutex<RuntimeInstallProgress>& progress, std::string phase,
    double percent, std::string message)
{
    auto guard = progress.lock();
    if (!guard.ok())
        return error("progress mutex poisoned");
    *guard.value() = RuntimeInstallProgress { std::move(phase), percent, std::move(message), std::nullopt };
    return {};
}

// Changes single fields and leaves the percent where the install stopped. With a poisoned lock the
// failure goes unrecorded, as there is no result to report it through.
void mark_install_failed(PoisonableMutex<RuntimeInstallProgress>& progress, std::string error_text)
{
    auto guard = progress.lock();
    if (!guard.ok())
        return;
    auto& record = *guard.value();
    record.phase = "failed";
    record.message = "install_failed";
    record.error = std::move(error_text);
}

Result<void> start_named_download_thread(std::function<void()> work)
{
    try {
        // The catch below covers only the start of the thread. The work runs outside it, so an
        // exception leaving the work would end the process.
        std::thread([work = std::move(work)] {
            // Linux keeps 15 bytes of a thread's name.
            std::string name(thread_name.substr(0, 15));
            // The cut name is "translate-runti"; the call refuses a longer one instead of
            // shortening it.
            pthread_setname_np(pthread_self(), name.c_str());
            work();
        }).detach();
    } catch (std::system_error const& failure) {
        return error(os_error_text(failure.code()));
    }
    return {};
}

Result<void> start_runtime_download_thread(SharedInstallProgress const& progress, RuntimeBundleSource source,
    ThreadStarter const& start_thread)
{
    {
        // Checking and claiming happen under one lock, so two callers cannot both see an idle
        // record. The lock is released before the thread starts because the install takes it again
        // to report progress.
        auto guard = progress->lock();
        if (!guard.ok())
            return error("progress mutex poisoned");
        auto& record = *guard.value();
        if (is_install_running(record))
            return error("runtime_bundle_already_in_progress");
        record = RuntimeInstallProgress { "downloading", 0.0, "connecting", std::nullopt };
    }
    // Both values are captured by copy or move, since the detached thread can outlive this call
    // and its arguments.
    auto started = start_thread([progress, source = std::move(source)] { runtime_install_thread_main(progress, source); });
    if (!started.ok()) {
        auto text = "failed to spawn runtime download thread: " + started.error();
        // Without this the record would stay at "downloading" and later starts would be refused.
        mark_install_failed(*progress, text);
        return error(text);
    }
    return {};
}

void runtime_install_thread_main(SharedInstallProgress const& progress, RuntimeBundleSource const& source)
{
    if (auto run = run_runtime_bundle_install(progress, source); !run.ok())
        mark_install_failed(*progress, run.error());
}

// Each step returns its error at once and leaves the archive and staging folder on disk. The next
// run clears them: it removes old staging folders near the start and overwrites the archive.
Result<void> run_runtime_bundle_install(SharedInstallProgress const& progress, RuntimeBundleSource const& source)
{
    auto const* paths = TRY(app_paths());
    // No digest, no install: an archive that cannot be checked is never fetched.
    if (!source.sha256)
        return error(std::string(runtime_bundle_sha256_missing_text));

    auto local_dir = paths->data_dir / ".local";
    TRY(create_dirs(local_dir));
    // Staging also has an older place beside the archive. Failing to remove it does not stop the
    // install.
    if (auto old_staging = local_dir / "translate-runtime-bundle-staging"; is_real_dir(old_staging))
        (void)remove_staging_dir(old_staging);
    auto staging_root = TRY(private_temp_dir()) / "quorvin-translate";
    TRY(create_dirs(staging_root));
    remove_old_staging_dirs(staging_root);
    // The name carries the prefix that the cleanup above looks for, as in "staging-1714566645123",
    // so a later run can find it.
    auto staging_dir = staging_root / (std::string(staging_prefix) + milliseconds_since_epoch());
    TRY(create_dirs(staging_dir));
    TRY(set_install_progress(*progress, "downloading", 0, "downloading"));

    auto client = TRY(HttpClient::build({ download_wait_limit }));
    auto response = client.send(HttpRequest::get(source.url));
    if (!response.ok())
        return error("runtime_bundle_download_failed:" + response.error());
    // An error status still counts as a response, so it is checked apart from a failed send,
    // before its body could be saved as the archive.
    if (!response.value().is_success())
        return error("runtime_bundle_download_http:" + status_text(response.value().status()));
    auto archive = local_dir / "translate-runtime-bundle-download.7z";
    auto digest = TRY(copy_body_to_archive(*progress, response.value(), archive));

    TRY(check_7z_archive(archive));
    // The computed digest is lower-case hex, so the expected one is trimmed and lower-cased to let
    // harmless differences in spelling pass.
    auto expected = ascii_lowercase(trim(*source.sha256));
    if (digest != expected)
        return error(fmt::format("runtime_bundle_sha256_mismatch:expected {} got {}", expected, digest));
    TRY(set_install_progress(*progress, "extracting", 100, "extracting"));
    TRY(extract_7z_archive(archive, staging_dir));
    // The runtime's root is searched for in the unpacked tree, so the archive may wrap it in a
    // folder.
    auto root = TRY(find_runtime_root(staging_dir));
    TRY(set_install_progress(*progress, "installing", 100, "installing"));
    TRY(install_runtime_files(*paths, root));

    // The files are already installed, so a failure to delete the archive or the staging folder is
    // ignored and the run still ends as completed.
    std::error_code ignored;
    fs::remove(archive, ignored);
    (void)remove_staging_dir(staging_dir);
    return set_install_progress(*progress, "completed", 100, "completed");
}

} // namespace qv
