/*
 * Builds the application state on temporary data folders and checks the database it opens, the
 * parts it connects and whether it starts a warm-up. The seam passed to build_app_state replaces
 * the runtime check and the engine start, so a recorder can count starts and keep the services
 * object it was handed. Database selection comes first: an existing app.db is used, otherwise a
 * tasks.db is taken over, and a failed open ends the build before the warm-up.
 */
#include <gtest/gtest.h>

#include "db/config_store.h"
#include "state/app_state.h"
#include "support/result_assertions.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Records what the state asked of the engine.
struct RecordingWarmup {
    // Answers the seam's runtime check; a test sets it before building the state.
    bool runtime_ready = false;
    std::shared_ptr<ServicesState> started_with;
    int starts = 0;

    WarmupSeam seam()
    {
        // Both callbacks capture this, so the recorder must outlive any use of the seam.
        return {[this] { return runtime_ready; },
            [this](std::shared_ptr<ServicesState> const& services) {
                // Changes the object it receives, so the test can see the flag through the state's
                // own services pointer.
                services->warming = true;
                started_with = services;
                ++starts;
            }};
    }
};

std::string setting(AppState const& state, std::string_view key)
{
    auto db = state.db->lock();
    EXPECT_TRUE(db.ok());
    return get_config_or(*db.value(), key, "<none>");
}

TEST(BuildAppState, NewDataFolderGetsAFreshDatabaseAndIdleParts)
{
    TempDir temp;
    RecordingWarmup warmup;
    auto state = build_app_state(temp.path(), warmup.seam());
    ASSERT_OK(state);
    AppState const& app = state.value();
    EXPECT_TRUE(fs::is_regular_file(temp / "app.db"));
    // Getting "5" rather than the fallback shows that a new database already has this setting
    // stored.
    EXPECT_EQ(setting(app, "max_concurrent_tasks"), "5");
    EXPECT_EQ(app.data_dir, temp.path());

    // No runtime: no warm-up, nothing ready.
    EXPECT_EQ(warmup.starts, 0);
    EXPECT_FALSE(app.services->warming);
    EXPECT_FALSE(app.services->ocr_ready);
    EXPECT_FALSE(app.services->inpaint_ready);
    EXPECT_EQ(app.services->ocr_port, 18765);
    EXPECT_EQ(app.services->inpaint_port, 18766);

    // The queue shares the state's parts rather than copies of them.
    EXPECT_EQ(app.queue->db, app.db);
    // Comparing shared pointers compares addresses, so equal contents in a separate object would
    // not pass.
    EXPECT_EQ(app.queue->services, app.services);
    EXPECT_EQ(app.queue->processes, app.processes);
    auto slots = app.processes->slots.lock();
    ASSERT_OK(slots);
    EXPECT_TRUE(slots.value()->empty());

    auto progress = app.runtime->install_progress->lock();
    ASSERT_OK(progress);
    EXPECT_EQ(progress.value()->phase, "idle");
    EXPECT_EQ(progress.value()->percent, std::nullopt);
    EXPECT_EQ(progress.value()->message, "");
    EXPECT_EQ(progress.value()->error, std::nullopt);
    auto bundle_url = app.runtime->bundle_url.lock();
    ASSERT_OK(bundle_url);
    EXPECT_EQ(*bundle_url.value(), std::nullopt);
}

TEST(BuildAppState, ReadyRuntimeStartsTheWarmupWithTheStatesServices)
{
    TempDir temp;
    RecordingWarmup warmup;
    warmup.runtime_ready = true;
    auto state = build_app_state(temp.path(), warmup.seam());
    ASSERT_OK(state);
    EXPECT_EQ(warmup.starts, 1);
    EXPECT_EQ(warmup.started_with, state.value().services);
    EXPECT_TRUE(state.value().services->warming);
}

TEST(BuildAppState, LegacyTasksDatabaseBecomesAppDb)
{
    TempDir temp;
    {
        // The inner block closes this database before build_app_state takes over the file.
        auto legacy = Database::open(temp / "tasks.db");
        ASSERT_OK(legacy);
        ASSERT_OK(set_config(legacy.value(), "max_concurrent_tasks", "3"));
    }
    auto state = build_app_state(temp.path());
    ASSERT_OK(state);
    // The old name is gone and the stored 3 is readable, so the data was moved rather than started
    // afresh with 5.
    EXPECT_FALSE(fs::exists(temp / "tasks.db"));
    EXPECT_EQ(setting(state.value(), "max_concurrent_tasks"), "3");
}

TEST(BuildAppState, ExistingAppDbWinsOverALegacyFile)
{
    TempDir temp;
    // This text is not a database. Finding it unchanged later shows that the legacy file was
    // neither moved nor written to.
    testing::write_file(temp / "tasks.db", "left alone");
    {
        auto current = Database::open(temp / "app.db");
        ASSERT_OK(current);
        ASSERT_OK(set_config(current.value(), "max_concurrent_tasks", "7"));
    }
    auto state = build_app_state(temp.path());
    ASSERT_OK(state);
    EXPECT_EQ(setting(state.value(), "max_concurrent_tasks"), "7");
    EXPECT_EQ(testing::read_file(temp / "tasks.db"), "left alone");
}

TEST(BuildAppState, DatabaseThatCannotOpenFailsBeforeAnyWarmup)
{
    TempDir temp;
    // A folder at the database's path makes opening it fail.
    fs::create_directories(temp / "app.db");
    RecordingWarmup warmup;
    // With the runtime reported ready, a count of zero can only come from the build stopping at
    // the database.
    warmup.runtime_ready = true;
    EXPECT_FALSE(build_app_state(temp.path(), warmup.seam()).ok());
    EXPECT_EQ(warmup.starts, 0);
}

} // namespace
} // namespace qv
