/*
 * Exercises app_log, diagnostic_log_paths and log_startup_info, mostly on temporary data folders,
 * and compares whole outputs: the log file's text, the captured standard error or the returned
 * paths. Timestamps differ between runs, so log text is matched by a regular expression built on
 * one shared time pattern. The startup test first sets the environment, then calls
 * init_cloud_api_base_url, then logs, because the logged line reports the resulting address.
 */
#include <gtest/gtest.h>

#include <regex>

#include "state/app_log.h"
#include "state/ui_language.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

// Matches the shape only: milliseconds have exactly three digits and the offset is numeric, such
// as +0800, after one space.
std::string const time_pattern = R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3} [+-]\d{4})";

TEST(AppLog, AppendsOneLinePerEntryCreatingTheFolders)
{
    TempDir temp;
    fs::path const data = temp / "missing/data";
    app_log(data, "pipeline", "first");
    // An empty tag and message still produce a line: the brackets, one space and the line feed.
    app_log(data, "", "");
    // The line feed inside the message is written unescaped, so this single entry takes two lines
    // of the file.
    app_log(data, "i18n", "two\nlines");
    std::regex const expected(time_pattern + R"( \[pipeline\] first\n)" + time_pattern + R"( \[\] \n)"
        + time_pattern + R"( \[i18n\] two\nlines\n)");
    std::string const log = read_file(data / "logs/app.log");
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

TEST(AppLog, FailuresGoToStandardErrorOnly)
{
    TempDir temp;
    fs::create_directories(temp / "data/logs/app.log"); // a folder where the file should be
    ::testing::internal::CaptureStderr();
    app_log(temp / "data", "startup", "lost");
    std::string const open_failure = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(open_failure,
        "[app_log] failed to open " + (temp / "data/logs/app.log").string() + ": Is a directory (os error 21)\n");

    // A regular file in place of the data folder makes the earlier step fail, creating logs; that
    // message carries no system reason.
    testing::write_file(temp / "file", "");
    ::testing::internal::CaptureStderr();
    app_log(temp / "file", "startup", "lost");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[app_log] failed to create " + (temp / "file/logs").string() + "\n");
}

TEST(AppLog, DiagnosticPathsNameTheLogFiles)
{
    auto const paths = diagnostic_log_paths("/data/com.quorvin.translate");
    EXPECT_EQ(paths.logs_dir, "/data/com.quorvin.translate/logs");
    EXPECT_EQ(paths.app_log, "/data/com.quorvin.translate/logs/app.log");
    EXPECT_EQ(paths.services_log, "/data/com.quorvin.translate/logs/services.log");
}

TEST(AppLog, StartupLineRecordsTheSettingsInUse)
{
    TempDir temp;
    testing::ScopedEnv zh("QUORVIN_CLOUD_API_BASE_URL_ZH_CN", "https://zh.example/api");
    testing::ScopedEnv exported("QUORVIN_CLOUD_API_BASE_URL", std::nullopt);
    init_cloud_api_base_url(temp.path());
    log_startup_info(temp.path());
    // The application paths are never set in this test program.
    std::regex const expected(time_pattern + R"( \[startup\] version=1\.4\.1 mas=false data_dir=)"
        + temp.path().string() + R"( python_storage=<error:app paths not initialized> program_data_python=true )"
        + R"(ui_language=zh-CN cloud_api=https://zh\.example/api bundled_fonts_dir=<missing> fonts_sample=n/a\n)");
    std::string const log = read_file(temp / "logs/app.log");
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

} // namespace
} // namespace qv
