/*
 * Provides the folders, service settings and polling with which installer tests run a download.
 * The folders are made once and shared by the whole process, so SetUp empties the installer's part
 * of them before each test. A test then calls publish_bundle to make the service offer an archive
 * and its digest, and download_and_wait to start the download and sample the progress record. That
 * record is shared with the running download, so it is read and written under its lock.
 */
#include "runtime/runtime_fixture.h"

#include <chrono>
#include <thread>

#include "platform/environment.h"
#include "runtime/installer/runtime_download.h"
#include "runtime/installer/runtime_env_config.h"
#include "runtime/installer/runtime_setup.h"
#include "state/app_paths.h"
#include "support/temp_dir.h"

namespace qv::testing {

namespace fs = std::filesystem;

RuntimeFolders const& runtime_folders()
{
    // Lives for the whole process: the application paths can be set only once.
    static RuntimeFolders const folders = [] {
        // Static, so that the folder outlives this lambda and stays until the process ends.
        static TempDir root;
        RuntimeFolders made { root.path(), root / "data", root / "run/quorvin-translate/quorvin-translate" };
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all);
        // Must point into the temporary folder before an installer runs, as the staging root is
        // expected below it.
        EXPECT_TRUE(set_env_var("XDG_CACHE_HOME", (root / "run").string()).ok());
        for (auto script : { "run_pipeline.py", "ocr_service.py", "inpaint_service.py" })
            write_file(root / "resources/python/scripts" / script, "# script\n");
        write_file(root / "resources/python/pipeline/image_io.py", "# module\n");
        EXPECT_TRUE(set_app_paths(AppPaths { made.data_dir, root / "dev", root / "resources" }).ok());
        return made;
    }();
    return folders;
}

void RuntimeTest::SetUp()
{
    CloudServiceTest::SetUp();
    // Errors are collected and dropped, so leftovers that cannot be removed do not throw out of
    // the setup.
    std::error_code ignored;
    fs::remove_all(folders.data_dir / "runtime", ignored);
    fs::remove_all(folders.data_dir / ".local", ignored);
    fs::remove(folders.data_dir / "runtime_setup_skipped", ignored);
    fs::remove_all(folders.staging_root, ignored);
}

void RuntimeTest::publish_bundle(fs::path const& archive, std::string const& sha256, nlohmann::json bundle_options)
{
    // `bundle_options` was passed by value, so the path is added to a copy. The digest is handed
    // in separately from the archive, which lets a test publish a wrong one.
    bundle_options["path"] = archive.string();
    service.set_state({
        { "bundle", bundle_options },
        { "runtime_configs", nlohmann::json::array({
            config_entry("TRANSLATE_RUNTIME_BUNDLE_DOWNLOAD_URL_LINUX_X64", service.url("/runtime/bundle.7z")),
            config_entry("TRANSLATE_RUNTIME_BUNDLE_SHA256_LINUX_X64", sha256),
        }) },
    });
}

std::vector<RuntimeInstallProgress> RuntimeTest::download_and_wait()
{
    std::vector<RuntimeInstallProgress> seen;
    auto started = begin_runtime_bundle_download(state);
    EXPECT_TRUE(started.ok()) << started.error();
    // A download that hangs ends the polling after 30 seconds. The last record then still shows a
    // running phase, which the caller's check of the phase reports.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        auto record = progress_record();
        // The record is stored before the check, so the list is never empty and its last entry is
        // the final state. Short phases can fall between two polls and be absent.
        seen.push_back(record);
        if (!is_install_running(record))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return seen;
}

RuntimeInstallProgress RuntimeTest::progress_record()
{
    auto guard = state.install_progress->lock();
    // The copy is made while the guard is still held, so its fields belong together.
    return *guard.value();
}

void RuntimeTest::set_progress_record(RuntimeInstallProgress record)
{
    auto guard = state.install_progress->lock();
    *guard.value() = std::move(record);
}

std::vector<fs::path> RuntimeTest::staging_dirs() const
{
    std::vector<fs::path> found;
    std::error_code ignored;
    // With the error code, a staging root that does not exist gives an empty list instead of an
    // exception.
    for (auto const& entry : fs::directory_iterator(folders.staging_root, ignored)) {
        if (entry.path().filename().string().starts_with("staging-"))
            found.push_back(entry.path());
    }
    return found;
}

nlohmann::json config_entry(std::string env_key, std::string value, bool enabled, std::string scope_type,
    std::string scope_ref)
{
    return { { "scopeType", scope_type }, { "scopeRef", scope_ref }, { "envKey", env_key },
        { "valueTemplate", value }, { "enabled", enabled } };
}

} // namespace qv::testing
