/*
 * Runs commands against a real application state in a private data folder, with dialogs and
 * threads supplied by the test. A call goes through the dispatcher, its asynchronous work is
 * joined, and only then is the single reply parsed and checked. The paths are set up once per
 * process, while the state is rebuilt for each test. Scene helpers write to the store directly,
 * each taking the database lock itself, and teardown waits for workers that still share the task
 * queue.
 */
#include "command_fixture.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "commands/dispatcher.h"
#include "db/config_store.h"
#include "db/project_queries.h"
#include "db/task_queries.h"
#include "db/task_transitions.h"
#include "platform/environment.h"
#include "platform/json/strict_json.h"
#include "platform/uuid.h"
#include "state/app_paths.h"
#include "support/temp_dir.h"

namespace qv::testing {

namespace fs = std::filesystem;

namespace {

std::mutex g_async_lock;
std::vector<std::thread> g_async_threads;

// The list is swapped out under the lock and joined outside it, so work that itself calls
// run_async cannot deadlock. Threads added meanwhile wait for the next call.
void join_async_work()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(g_async_lock);
        threads.swap(g_async_threads);
    }
    for (auto& thread : threads)
        thread.join();
}

// Lays out the data and resource folders and copies the Python fakes in before the paths are
// published. A failure throws, so no test runs with unset paths.
struct TestPaths {
    TempDir root;
    fs::path data_dir;

    TestPaths()
    {
        data_dir = root / "data";
        fs::path const resources = root / "resources";
        fs::create_directories(data_dir);
        fs::create_directories(resources / "python");
        fs::copy(fs::path(QV_TEST_FIXTURES_DIR) / "python", resources / "python",
            fs::copy_options::recursive);
        (void)set_env_var("QUORVIN_PYTHON", "/usr/bin/python3");
        auto set = set_app_paths(AppPaths {data_dir, root / "dev" / "src", resources});
        if (!set.ok())
            throw std::runtime_error(set.error());
    }
};

} // namespace

std::vector<fs::path> RecordingDialogs::open_files(std::vector<FileFilter> const& filters, FileSelection selection)
{
    last_filters = filters;
    last_selection = selection;
    return files;
}

std::optional<fs::path> RecordingDialogs::pick_folder() { return chosen; }

std::optional<fs::path> RecordingDialogs::save_file(std::string const& suggested_name,
    std::vector<FileFilter> const& filters)
{
    last_suggested_name = suggested_name;
    last_filters = filters;
    return chosen;
}

// The thread starts at once and is kept, because a std::thread destroyed while joinable ends the
// process.
void BodiesHost::run_async(std::function<void()> work)
{
    std::lock_guard guard(g_async_lock);
    g_async_threads.emplace_back(std::move(work));
}

fs::path const& test_data_dir()
{
    // Built on the first call and kept for the whole process, so every test shares one folder.
    static TestPaths paths;
    return paths.data_dir;
}

void CommandTest::SetUp()
{
    // Each test starts from an empty data folder and store. The staged Python code may stay, and so
    // does app.db, which workers of an earlier test in this process may still have open.
    for (auto const& entry : fs::directory_iterator(test_data_dir())) {
        auto const name = entry.path().filename().string();
        if (name != "bundled-python" && !name.starts_with("app.db"))
            fs::remove_all(entry.path());
    }
    auto built = build_app_state(test_data_dir());
    ASSERT_TRUE(built.ok()) << built.error();
    host.state = std::make_shared<AppState>(built.release_value());
    auto db = state().db->lock();
    ASSERT_TRUE(db.ok());
    // The database file survives the cleanup above, so its rows have to be deleted separately.
    ASSERT_TRUE((*db.value()).execute("DELETE FROM translation_tasks; DELETE FROM projects").ok());
}

void CommandTest::TearDown()
{
    join_async_work();
    // Workers run detached and each holds the task queue while it runs (its last act is a pass of
    // its own); none may still be running when the process ends.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // One reference belongs to the host's own state; a count above one means that something else
    // still holds the queue. Polling stops after 30 seconds, so a stuck worker fails the test
    // instead of hanging it.
    while (host.state && host.state->queue.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_LE(host.state ? host.state->queue.use_count() : 0, 1) << "a worker is still running";
}

// Dispatches one command and requires exactly one reply, whether it resolves or rejects. With none
// or several, an empty Reply with ok false is returned.
Reply CommandTest::call(std::string const& name, nlohmann::json arguments)
{
    // The reply may arrive on a thread started by run_async, hence the lock.
    std::mutex lock;
    std::vector<CommandReply> replies;
    auto responder = [&](CommandReply reply) {
        std::lock_guard guard(lock);
        replies.push_back(std::move(reply));
    };
    bool const handled = dispatch_command(CommandCall {name, std::move(arguments), responder}, host);
    // Must come before replies is read, and before this function returns, because the responder
    // refers to its local variables.
    join_async_work();
    EXPECT_TRUE(handled) << name;
    EXPECT_EQ(replies.size(), 1u) << name;
    if (replies.size() != 1)
        return {};
    Reply reply;
    reply.ok = replies[0].kind == CommandReply::Kind::Resolve;
    reply.text = replies[0].json();
    auto parsed = parse_json_strict(reply.text);
    EXPECT_TRUE(parsed.ok()) << reply.text;
    if (parsed.ok())
        reply.value = parsed.release_value();
    // No answer may ever carry a task's access token.
    EXPECT_EQ(reply.text.find("ccessToken"), std::string::npos) << reply.text;
    // Catches the token's value under another key; the check above leaves out the first letter to
    // match both accessToken and cloudAccessToken.
    EXPECT_EQ(reply.text.find("secret-token"), std::string::npos) << reply.text;
    return reply;
}

// A failure is recorded but doesn't stop the test, which then gets the rejection value.
nlohmann::json CommandTest::ok(std::string const& name, nlohmann::json arguments)
{
    auto reply = call(name, std::move(arguments));
    EXPECT_TRUE(reply.ok) << name << " failed: " << reply.text;
    return reply.value;
}

// Gives the rejection without its JSON quotes when it is a string, otherwise the raw answer text.
std::string CommandTest::fails(std::string const& name, nlohmann::json arguments)
{
    auto reply = call(name, std::move(arguments));
    EXPECT_FALSE(reply.ok) << name << " answered " << reply.text;
    return reply.value.is_string() ? reply.value.get<std::string>() : reply.text;
}

// Creates the work folder and a source file as well as the row. The file holds the word "source",
// not image data, so it serves only where the picture isn't decoded.
TranslationTask CommandTest::insert_task(std::string const& file_name)
{
    auto db = state().db->lock();
    EXPECT_TRUE(db.ok());
    NewLocalTask task;
    task.id = uuid_v4();
    task.file_name = file_name;
    fs::path const work_dir = data_dir() / "tasks" / task.id;
    fs::create_directories(work_dir);
    task.work_dir = work_dir.string();
    task.source_path = (work_dir / "source.png").string();
    write_file(task.source_path, "source");
    task.source_lang = "ja";
    task.target_lang = "en";
    auto inserted = insert_local_task(*db.value(), task);
    EXPECT_TRUE(inserted.ok());
    return inserted.release_value();
}

// Failed, paused and completed go through their own transitions; any other status is stored as
// progress 10 with its own word as the stage message.
void CommandTest::set_status(std::string const& id, TaskStatus status)
{
    auto db = state().db->lock();
    ASSERT_TRUE(db.ok());
    switch (status) {
    case TaskStatus::Failed:
        ASSERT_TRUE(mark_task_failed(*db.value(), id, "boom").ok());
        break;
    case TaskStatus::Paused:
        ASSERT_TRUE(pause_task(*db.value(), id).ok());
        break;
    case TaskStatus::Completed: {
        fs::path const work_dir = data_dir() / "tasks" / id;
        // Only the two paths are recorded; the files themselves are not created here.
        ASSERT_TRUE(mark_task_completed(*db.value(), id, (work_dir / "inpainted.png").string(),
            (work_dir / "project.json").string()).ok());
        break;
    }
    default:
        ASSERT_TRUE(set_task_progress(*db.value(), id, status, 10, std::string(task_status_word(status))).ok());
    }
}

// Writes a minimal project.json to disk, but only names cover.png without creating it.
ProjectRecord CommandTest::insert_project(TranslationTask const& task)
{
    auto db = state().db->lock();
    EXPECT_TRUE(db.ok());
    fs::path const work_dir = task.work_dir;
    write_file(work_dir / "project.json", R"({"version":1})");
    auto project = ensure_project_for_task(*db.value(), uuid_v4(), task.id, (work_dir / "cover.png").string(),
        (work_dir / "project.json").string());
    EXPECT_TRUE(project.ok()) << project.error();
    return project.ok() ? project.release_value() : ProjectRecord {};
}

TranslationTask CommandTest::stored_task(std::string const& id)
{
    auto db = state().db->lock();
    EXPECT_TRUE(db.ok());
    auto task = fetch_task(*db.value(), id);
    EXPECT_TRUE(task.ok() && task.value().has_value()) << id;
    return task.ok() && task.value() ? *task.value() : TranslationTask {};
}

// A failed query also answers false, so it looks the same as a missing task.
bool CommandTest::task_exists(std::string const& id)
{
    auto db = state().db->lock();
    EXPECT_TRUE(db.ok());
    auto task = fetch_task(*db.value(), id);
    return task.ok() && task.value().has_value();
}

void CommandTest::set_max_concurrent_tasks(int limit)
{
    auto db = state().db->lock();
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(set_config(*db.value(), "max_concurrent_tasks", std::to_string(limit)).ok());
}

// The task is only a row marked as running, with no work started for it here, so the slot stays
// taken until the test changes its status.
TranslationTask CommandTest::hold_the_only_slot()
{
    set_max_concurrent_tasks(1);
    auto task = insert_task("blocker.png");
    set_status(task.id, TaskStatus::Ocr);
    return task;
}

nlohmann::json json_bytes(std::string_view bytes)
{
    auto list = nlohmann::json::array();
    // Plain char may be signed; without the cast, byte 0x89 could be listed as -119 instead of
    // 137.
    for (char const c : bytes)
        list.push_back(static_cast<unsigned char>(c));
    return list;
}

} // namespace qv::testing
