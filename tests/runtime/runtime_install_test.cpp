/*
 * Tests the runtime installer in two groups. RuntimeInstall runs whole downloads against the
 * substitute service: it packs a bundle, publishes it with a digest, waits for the end and then
 * looks at the progress records and the folders. RuntimeLayout calls the layout functions directly
 * on hand-made trees, with no service, to check which folder counts as the runtime, how files are
 * copied and how staging folders are removed. The interpreter file matters in both, since its
 * presence is what makes a runtime count as installed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/bundle_fixtures.h"
#include "runtime/installer/runtime_download.h"
#include "runtime/installer/runtime_layout.h"
#include "runtime/installer/runtime_setup.h"
#include "runtime/runtime_fixture.h"
#include "state/app_paths.h"
#include "support/result_assertions.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;
using nlohmann::json;
using testing::write_file;

class RuntimeInstall : public testing::RuntimeTest {
protected:
    // A bundle whose environment sits in a sub-folder beside a __MACOSX folder, as archives made on
    // a Mac come.
    fs::path make_bundle()
    {
        testing::write_fake_environment(work / "tree/quorvin-runtime");
        write_file(work / "tree/__MACOSX/quorvin-runtime/._python3", "resource fork");
        write_file(work / "tree/.git/HEAD", "ref");
        testing::make_7z_archive(work / "tree", work / "bundle.7z");
        return work / "bundle.7z";
    }

    std::string last_error(std::vector<RuntimeInstallProgress> const& seen)
    {
        return seen.back().error.value_or("<none>");
    }

    // Made anew for each test, unlike `folders`, which the whole process shares.
    testing::TempDir work;
};

TEST_F(RuntimeInstall, DownloadsChecksExtractsAndInstalls)
{
    auto bundle = make_bundle();
    // Pieces with pauses, so that progress between 0 and 99 can be seen.
    publish_bundle(bundle, testing::sha256_hex_of_file(bundle), { { "chunk_size", 64 }, { "chunk_delay_ms", 20 } });

    auto seen = download_and_wait();
    ASSERT_EQ(seen.back().phase, "completed") << last_error(seen);
    EXPECT_EQ(seen.back().percent, 100.0);
    EXPECT_EQ(seen.back().message, "completed");

    bool climbed = false;
    double previous = 0;
    // Polling may miss a phase, so the loop checks rules for the records it did see: while
    // downloading, the percentage never falls and stops at 99; in later phases it is 100.
    for (auto const& record : seen) {
        if (record.phase == "downloading") {
            ASSERT_TRUE(record.percent.has_value());
            EXPECT_LE(*record.percent, 99.0);
            EXPECT_GE(*record.percent, previous);
            previous = *record.percent;
            // At least one poll must land strictly between the ends; a jump from 0 straight to 99
            // would not do.
            climbed = climbed || (*record.percent > 0 && *record.percent < 99);
        } else {
            EXPECT_EQ(record.percent, 100.0) << record.phase;
        }
    }
    EXPECT_TRUE(climbed);

    EXPECT_EQ(testing::read_file(folders.runtime_python()), "#!/bin/sh\necho fake python\n");
    EXPECT_TRUE(fs::exists(folders.data_dir / "runtime/envs/quorvin-translate/lib/python3.11/encodings/__init__.py"));
    // After success neither the archive nor a staging folder is left, so the installed files are
    // all that remains.
    EXPECT_FALSE(fs::exists(folders.archive()));
    EXPECT_TRUE(staging_dirs().empty());
    EXPECT_TRUE(get_runtime_setup_state(state).installed);
}

TEST_F(RuntimeInstall, BodyWithoutLengthShowsNoPercentUntilExtraction)
{
    auto bundle = make_bundle();
    publish_bundle(bundle, testing::sha256_hex_of_file(bundle), { { "omit_length", true }, { "chunk_size", 64 }, { "chunk_delay_ms", 5 } });
    auto seen = download_and_wait();
    ASSERT_EQ(seen.back().phase, "completed") << last_error(seen);
    for (auto const& record : seen) {
        if (record.phase == "downloading") {
            // Without a length there is no total to divide by, so the percentage stays at 0 until
            // the download phase is over.
            EXPECT_EQ(record.percent, 0.0);
        }
    }
}

TEST_F(RuntimeInstall, FailuresEndInTheFailedRecord)
{
    auto bundle = make_bundle();
    write_file(work / "three.7z", "abc");
    write_file(work / "page.7z", "<!DOCTYPE html><p>Sign in</p>");
    // `arrange` is a function because each case replaces the service's settings and so must run
    // just before its own download.
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string error;
    };
    // The small file and the HTML page are published with their correct digests, so the expected
    // errors come from the size and format checks. The last case is the reverse: a good archive
    // with a well-formed digest that does not match.
    std::vector<Case> cases {
        { "404", [&] { publish_bundle(bundle, "00"); service.script("GET", "/runtime/bundle.7z", json::array({ testing::text_answer(404, "gone") })); },
            "runtime_bundle_download_http:404 Not Found" },
        { "three bytes", [&] { publish_bundle(work / "three.7z", testing::sha256_hex_of_file(work / "three.7z")); },
            "压缩包过小或下载不完整（3 字节）" },
        { "html page", [&] { publish_bundle(work / "page.7z", testing::sha256_hex_of_file(work / "page.7z")); },
            "文件不是有效的 7z 压缩包（可能下载到了错误页面）" },
        { "digest", [&] { publish_bundle(bundle, std::string(64, 'a')); },
            "runtime_bundle_sha256_mismatch:expected " + std::string(64, 'a') + " got " + testing::sha256_hex_of_file(bundle) },
    };
    // All cases share one state, so the cached bundle address is reset first; otherwise a case
    // could use the address and digest of the one before.
    for (auto const& c : cases) {
        { auto cached = state.bundle_url.lock(); cached.value()->reset(); }
        c.arrange();
        auto seen = download_and_wait();
        EXPECT_EQ(seen.back().phase, "failed") << c.name;
        EXPECT_EQ(seen.back().message, "install_failed") << c.name;
        EXPECT_EQ(last_error(seen), c.error) << c.name;
        EXPECT_FALSE(fs::exists(folders.runtime_python())) << c.name;
        // Nothing was extracted; a downloaded archive stays for the next start to replace.
        ASSERT_EQ(staging_dirs().size(), 1u) << c.name;
        // The count stays at one through all four cases because each start clears the staging
        // folder left by the previous failure.
        EXPECT_TRUE(fs::is_empty(staging_dirs()[0])) << c.name;
        // The 404 case comes first in the table, so no archive from another case can be lying
        // there when its absence is checked.
        EXPECT_EQ(fs::exists(folders.archive()), c.name != "404") << c.name;
    }
}

TEST_F(RuntimeInstall, NoDigestNoDownload)
{
    auto bundle = make_bundle();
    // The address is published under the general key but the digest under the Linux x64 key. The
    // digest is correct for this bundle and still counts as missing, because address and digest
    // must come from the same pair of keys.
    service.set_state({ { "bundle", { { "path", bundle.string() } } },
        { "runtime_configs", json::array({ testing::config_entry("TRANSLATE_RUNTIME_BUNDLE_DOWNLOAD_URL", service.url("/runtime/bundle.7z")),
                                 testing::config_entry("TRANSLATE_RUNTIME_BUNDLE_SHA256_LINUX_X64", testing::sha256_hex_of_file(bundle)) }) } });
    auto seen = download_and_wait();
    EXPECT_EQ(last_error(seen), "runtime_bundle_sha256_missing");
    // The refusal comes before any transfer: the service saw no request for the bundle.
    EXPECT_TRUE(service.requests("GET", "/runtime/bundle.7z").empty());
}

TEST_F(RuntimeInstall, ArchiveWithoutTheEnvironmentIsRefused)
{
    // The archive is sound and its digest matches, but the interpreter sits under another
    // environment name, so the layout check is what refuses it.
    write_file(work / "tree/envs/other/bin/python3", "");
    testing::make_7z_archive(work / "tree", work / "bundle.7z");
    publish_bundle(work / "bundle.7z", testing::sha256_hex_of_file(work / "bundle.7z"));
    EXPECT_EQ(last_error(download_and_wait()), "runtime_bundle_layout_invalid");
}

TEST_F(RuntimeInstall, NextStartClearsOldStagingAndTheError)
{
    write_file(folders.staging_root / "staging-1/locked/file", "old");
    fs::permissions(folders.staging_root / "staging-1/locked/file", fs::perms::owner_read);
    // Deleting a file needs write permission on its folder, which `locked` now lacks, so the
    // clean-up has to restore that permission first. The file is written before the folder is
    // closed for the same reason.
    fs::permissions(folders.staging_root / "staging-1/locked", fs::perms::owner_read | fs::perms::owner_exec);
    write_file(folders.staging_root / "keep-me", "not a staging folder");
    write_file(folders.data_dir / ".local/translate-runtime-bundle-staging/x", "left over");
    set_progress_record(RuntimeInstallProgress { "failed", 12.0, "install_failed", "earlier" });

    auto bundle = make_bundle();
    publish_bundle(bundle, testing::sha256_hex_of_file(bundle));
    auto seen = download_and_wait();
    ASSERT_EQ(seen.back().phase, "completed") << last_error(seen);
    // The first record is read after the start call has returned, so the earlier error must be
    // gone by then and not just at the end.
    EXPECT_EQ(seen.front().error, std::nullopt);
    EXPECT_FALSE(fs::exists(folders.staging_root / "staging-1"));
    EXPECT_TRUE(fs::exists(folders.staging_root / "keep-me"));
    EXPECT_FALSE(fs::exists(folders.data_dir / ".local/translate-runtime-bundle-staging"));
}

TEST_F(RuntimeInstall, SecondStartWhileRunningIsRefusedAndDisturbsNothing)
{
    auto bundle = make_bundle();
    // Pieces of 256 bytes with 30 ms pauses keep the first download running while the second start
    // is tried.
    publish_bundle(bundle, testing::sha256_hex_of_file(bundle), { { "chunk_size", 256 }, { "chunk_delay_ms", 30 } });
    auto source = resolve_runtime_bundle_source(state);
    ASSERT_TRUE(source.has_value());
    ASSERT_OK(start_runtime_download_thread(state.install_progress, *source));
    // The refusal must leave the shared record alone, since the first download is still reporting
    // through it.
    ASSERT_ERROR(start_runtime_download_thread(state.install_progress, *source), "runtime_bundle_already_in_progress");
    auto seen = [&] {
        while (is_install_running(progress_record()))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return progress_record();
    }();
    EXPECT_EQ(seen.phase, "completed") << seen.error.value_or("");
    // One request in total shows that the refused start fetched nothing.
    EXPECT_EQ(service.requests("GET", "/runtime/bundle.7z").size(), 1u);
}

TEST_F(RuntimeInstall, ThreadThatCannotStartLeavesTheRecordRestartable)
{
    RuntimeBundleSource source { service.url("/runtime/bundle.7z"), "00" };
    // Takes the place of the thread launcher: it receives the work, does not run it and returns an
    // error as if the system had no threads left.
    auto refuse = [](std::function<void()>) -> Result<void> { return error("Resource temporarily unavailable (os error 11)"); };
    ASSERT_ERROR(start_runtime_download_thread(state.install_progress, source, refuse),
        "failed to spawn runtime download thread: Resource temporarily unavailable (os error 11)");
    // The record has to leave its running phase here. If it stayed there, every later start would
    // be refused as already in progress.
    auto record = get_runtime_bundle_download_progress(state);
    EXPECT_EQ(record.phase, "failed");
    EXPECT_EQ(record.error, "failed to spawn runtime download thread: Resource temporarily unavailable (os error 11)");

    bool ran = false;
    // Despite its name, this only notes that it was called and drops the work, so no download
    // takes place.
    auto run_inline = [&](std::function<void()>) -> Result<void> { ran = true; return {}; };
    ASSERT_OK(start_runtime_download_thread(state.install_progress, source, run_inline));
    EXPECT_TRUE(ran);
}

TEST_F(RuntimeInstall, PoisonedRecordRefusesTheStart)
{
    // From here on, locking the record fails. Both the start and a plain progress update must pass
    // that on as an error.
    state.install_progress->mark_poisoned();
    RuntimeBundleSource source { "http://127.0.0.1:1/x", "00" };
    ASSERT_ERROR(start_runtime_download_thread(state.install_progress, source), "progress mutex poisoned");
    ASSERT_ERROR(set_install_progress(*state.install_progress, "downloading", 0, "downloading"), "progress mutex poisoned");
}

// Gives each test an empty folder of its own, so the trees built below cannot affect one another.
class RuntimeLayout : public ::testing::Test {
protected:
    testing::TempDir dir;
};

TEST_F(RuntimeLayout, RootIsTheStagingFolderOrItsFirstQualifyingSubFolder)
{
    testing::write_fake_environment(dir / "top");
    EXPECT_EQ(find_runtime_root(dir / "top").value(), dir / "top");

    // In byte order the names are .git, 0-empty, __MACOSX, a-env, b-env. The first and third hold
    // a full environment but are skipped by name, and 0-empty has none, so a-env wins although
    // b-env was created earlier.
    testing::write_fake_environment(dir / "nested/b-env");
    testing::write_fake_environment(dir / "nested/a-env");
    testing::write_fake_environment(dir / "nested/__MACOSX");
    testing::write_fake_environment(dir / "nested/.git");
    write_file(dir / "nested/0-empty/readme", "");
    EXPECT_EQ(find_runtime_root(dir / "nested").value(), dir / "nested/a-env");

    testing::write_fake_environment(dir / "skipped-only/__MACOSX");
    testing::write_fake_environment(dir / "skipped-only/.github");
    // Skipped names stay skipped even when nothing else qualifies; the result is an error and not
    // a fallback.
    ASSERT_ERROR(find_runtime_root(dir / "skipped-only"), "runtime_bundle_layout_invalid");

    // Only one level below the staging folder is searched.
    testing::write_fake_environment(dir / "deep/one/two");
    ASSERT_ERROR(find_runtime_root(dir / "deep"), "runtime_bundle_layout_invalid");
}

TEST_F(RuntimeLayout, InstallKeepsLinksAsLinksAndOtherFiles)
{
    auto data = dir / "data";
    AppPaths paths { data, dir / "dev", std::nullopt };
    // Present before the installation and not in the bundle: files under envs are merged, so this
    // one must survive.
    write_file(data / "runtime/envs/quorvin-translate/user-added.txt", "stays");
    write_file(dir / "root/envs/quorvin-translate/bin/python3.11", "interpreter");
    // The target is relative, so the copied link points at the copied interpreter beside it.
    fs::create_symlink("python3.11", dir / "root/envs/quorvin-translate/bin/python3");
    write_file(dir / "outside-secret", "secret");
    // This link leads out of the bundle. It must arrive as a link, so that the contents of the
    // file outside are not copied into the runtime.
    fs::create_symlink(dir / "outside-secret", dir / "root/envs/quorvin-translate/link-out");

    ASSERT_OK(install_runtime_files(paths, dir / "root"));
    auto installed = data / "runtime/envs/quorvin-translate";
    EXPECT_TRUE(fs::is_symlink(installed / "bin/python3"));
    EXPECT_EQ(testing::read_file(installed / "bin/python3"), "interpreter");
    EXPECT_TRUE(fs::is_symlink(installed / "link-out"));
    EXPECT_EQ(testing::read_file(installed / "user-added.txt"), "stays");
    EXPECT_TRUE(paths.runtime_python_exists());
}

TEST_F(RuntimeLayout, TopLevelLinksAreNotFollowed)
{
    auto data = dir / "data";
    AppPaths paths { data, dir / "dev", std::nullopt };
    testing::write_fake_environment(dir / "elsewhere");
    write_file(dir / "elsewhere/helpers/runtime.app/Contents/MacOS/services", "s");
    write_file(dir / "elsewhere/helpers/runtime.app/Contents/MacOS/worker", "w");
    fs::create_directories(dir / "root");
    // Behind the link lies a complete environment, so a check that followed links would accept it.
    // The top-level folder has to be a real one.
    fs::create_symlink(dir / "elsewhere/envs", dir / "root/envs");
    ASSERT_ERROR(install_runtime_files(paths, dir / "root"), "runtime_bundle_layout_invalid");
    EXPECT_FALSE(fs::exists(data / "runtime/envs"));

    // The same rule for the other layout: the linked helpers folder holds both expected files and
    // is still refused.
    fs::create_symlink(dir / "elsewhere/helpers", dir / "root/helpers");
    ASSERT_ERROR(install_runtime_files(paths, dir / "root"), "runtime_bundle_layout_invalid");
    EXPECT_FALSE(fs::exists(data / "runtime/helpers"));
}

TEST_F(RuntimeLayout, InterruptedInstallNeverLooksInstalled)
{
    auto data = dir / "data";
    AppPaths paths { data, dir / "dev", std::nullopt };
    testing::write_fake_environment(data / "runtime");
    // The runtime counts as installed at first, so the check at the end shows that the failed
    // installation took this away.
    ASSERT_TRUE(paths.runtime_python_exists());

    // A folder where the bundle has a file stops the copy half-way.
    testing::write_fake_environment(dir / "root");
    auto blocked = data / "runtime/envs/quorvin-translate/lib/python3.11/encodings/__init__.py";
    fs::remove(blocked);
    // Writing a file below `blocked` turns that path into a folder, and a regular file cannot be
    // copied over a folder.
    write_file(blocked / "in-the-way", "");
    ASSERT_FALSE(install_runtime_files(paths, dir / "root").ok());
    // A half-copied runtime must not have its interpreter in place, or it would be taken for a
    // finished one.
    EXPECT_FALSE(paths.runtime_python_exists());
}

TEST_F(RuntimeLayout, HelpersLayoutReplacesOldHelpers)
{
    auto data = dir / "data";
    AppPaths paths { data, dir / "dev", std::nullopt };
    // Unlike envs, helpers are replaced as a whole, so a file from the earlier version must not
    // remain.
    write_file(data / "runtime/helpers/old-file", "old");
    write_file(dir / "root/helpers/runtime.app/Contents/MacOS/services", "s");
    write_file(dir / "root/helpers/runtime.app/Contents/MacOS/worker", "w");
    // This tree has no envs folder; the two programs under helpers are enough for the layout to be
    // accepted.
    ASSERT_OK(has_runtime_layout(dir / "root"));
    ASSERT_OK(install_runtime_files(paths, dir / "root"));
    EXPECT_FALSE(fs::exists(data / "runtime/helpers/old-file"));
    EXPECT_TRUE(fs::exists(data / "runtime/helpers/runtime.app/Contents/MacOS/worker"));
}

TEST_F(RuntimeLayout, StagingRemovalMakesReadOnlyEntriesRemovable)
{
    write_file(dir / "staging-9/a/b/file", "x");
    fs::permissions(dir / "staging-9/a/b/file", fs::perms::owner_read);
    fs::permissions(dir / "staging-9/a/b", fs::perms::owner_read | fs::perms::owner_exec);
    // Two nested folders are read-only, so write permission must be given back from the outside in
    // before `file` and its folders can be deleted.
    fs::permissions(dir / "staging-9/a", fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_OK(remove_staging_dir(dir / "staging-9"));
    EXPECT_FALSE(fs::exists(dir / "staging-9"));
    // A folder that does not exist counts as removed, so callers need not check first.
    ASSERT_OK(remove_staging_dir(dir / "never-there"));
}

} // namespace
} // namespace qv
