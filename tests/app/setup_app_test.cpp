/*
 * Runs the application start against a temporary folder tree and checks what it leaves behind: the
 * database, the log, the legacy task files, the exported cloud address and the registered state.
 * Environment variables point the start at the test's folders, and recording callbacks take the
 * place of the parts it would call. A failing start, a successful one and a refused repeat follow
 * each other, each with a fresh recorder.
 */
#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "app/setup_app.h"
#include "platform/environment.h"
#include "state/app_paths.h"
#include "support/result_assertions.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

// The lambdas made by seams() hold `this`, so a recorder has to stay in place and outlive the
// setup_app call that uses them.
struct RecordingSeams {
    std::optional<AppState> registered;
    int registrations = 0;
    std::shared_ptr<TaskQueue> scheduled_queue;
    bool runtime_asked = false;

    SetupSeams seams()
    {
        SetupSeams seams;
        seams.register_state = [this](AppState state) {
            registered = std::move(state);
            ++registrations;
        };
        seams.warmup.is_translation_runtime_ready = [this] {
            runtime_asked = true;
            return false;
        };
        seams.schedule_queued_tasks = [this](std::shared_ptr<TaskQueue> const& queue) {
            // The state is registered before the pass runs.
            EXPECT_EQ(registrations, 1);
            scheduled_queue = queue;
        };
        return seams;
    }
};

// The application paths are set once per process, so the failing and the succeeding start run in
// this one test, in that order.
TEST(SetupApp, RunsTheStartInOrderAndOnlyOnce)
{
    TempDir temp;
    ScopedEnv config_home("XDG_CONFIG_HOME", (temp / "cfg").string());
    ScopedEnv intl("QUORVIN_CLOUD_API_BASE_URL_INTL", "https://intl.example/api");
    // Set beforehand so that the later check proves the start replaces an exported address already
    // present.
    ScopedEnv exported("QUORVIN_CLOUD_API_BASE_URL", "https://stale.example/api");

    {
        // A regular file in place of the parent folder makes creating a folder beneath it fail
        // with "Not a directory", error 20 on Linux.
        testing::write_file(temp / "not-a-folder", "");
        ScopedEnv program_data("PROGRAMDATA", (temp / "not-a-folder").string());
        RecordingSeams failing;
        ASSERT_ERROR(setup_app(failing.seams()), "无法创建数据目录 " + (temp / "not-a-folder/com.quorvin.translate").string()
                + ": Not a directory (os error 20)");
        EXPECT_EQ(failing.registrations, 0);
        // A failed start must leave the paths unset, or the next start would be refused as a
        // repeat.
        ASSERT_ERROR(app_paths(), "app paths not initialized");
    }

    ScopedEnv program_data("PROGRAMDATA", (temp / "pd").string());
    fs::path const data = temp / "pd/com.quorvin.translate";
    // The line break is trimmed on reading, so the tag is exactly `en`, which selects the _INTL
    // address.
    testing::write_file(data / "ui_language", "en\n");
    testing::write_file(temp / "cfg/com.quorvin.translate/tasks/t1/source.png", "legacy");

    RecordingSeams recording;
    ASSERT_OK(setup_app(recording.seams()));
    ASSERT_TRUE(recording.registered);
    EXPECT_EQ(recording.registered->data_dir, data);
    // Comparing shared pointers compares identity: the pass has to work on the very queue that the
    // registered state holds.
    EXPECT_EQ(recording.scheduled_queue, recording.registered->queue);
    EXPECT_TRUE(recording.runtime_asked);
    EXPECT_TRUE(fs::is_regular_file(data / "app.db"));
    EXPECT_TRUE(fs::is_regular_file(data / "tasks/t1/source.png"));
    EXPECT_EQ(env_var("QUORVIN_CLOUD_API_BASE_URL"), "https://intl.example/api");
    std::string const log = testing::read_file(data / "logs/app.log");
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[startup\] version=1\.4\.1 .* ui_language=en cloud_api=https://intl\.example/api )")))
        << log;

    RecordingSeams second;
    ASSERT_ERROR(setup_app(second.seams()), "app paths already initialized");
    EXPECT_EQ(second.registrations, 0);
}

} // namespace
} // namespace qv
