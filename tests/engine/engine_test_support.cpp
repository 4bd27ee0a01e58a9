#include "engine_test_support.h"

#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "db/config_store.h"
#include "db/task_queries.h"
#include "platform/paths/app_folders.h"
#include "platform/uuid.h"
#include "state/app_paths.h"
#include "support/result_assertions.h"

namespace qv::testing {

namespace fs = std::filesystem;

fs::path const& engine_data_dir()
{
    static TempDir* const root = [] {
        auto* folder = new TempDir;
        fs::path const data = folder->path() / "data";
        fs::path const interpreter = data / "runtime" / runtime_python_relative_path();
        fs::create_directories(interpreter.parent_path());
        fs::create_symlink("/usr/bin/python3", interpreter);
        auto set = set_app_paths(AppPaths { data, development_root_dir(), fs::path(QV_TEST_FIXTURES_DIR) });
        EXPECT_TRUE(set.ok());
        return folder;
    }();
    static fs::path const data = root->path() / "data";
    return data;
}

std::unique_ptr<EngineState> make_engine_state()
{
    engine_data_dir();
    auto engine = std::make_unique<EngineState>();
    auto state = build_app_state(engine->folder.path());
    EXPECT_TRUE(state.ok()) << state.error();
    engine->state = state.release_value();
    return engine;
}

std::string add_local_task(EngineState& engine, std::string const& file_name)
{
    std::string const id = uuid_v4();
    fs::path const work_dir = engine.folder.path() / "tasks" / id;
    write_file(work_dir / "source.png", "source");
    auto db = engine.state.db->lock();
    EXPECT_TRUE(db.ok());
    auto inserted = insert_local_task(*db.value(),
        NewLocalTask { .id = id, .file_name = file_name, .source_path = (work_dir / "source.png").string(),
            .work_dir = work_dir.string(), .source_lang = "ja", .target_lang = "zh-CN" });
    EXPECT_TRUE(inserted.ok()) << inserted.error();
    return id;
}

TranslationTask read_task(AppState& state, std::string const& id)
{
    auto db = state.db->lock();
    EXPECT_TRUE(db.ok());
    auto task = fetch_task(*db.value(), id);
    EXPECT_TRUE(task.ok() && task.value());
    return task.ok() && task.value() ? *task.value() : TranslationTask {};
}

fs::path work_dir_of(AppState& state, std::string const& id) { return read_task(state, id).work_dir; }

void store_setting(AppState& state, std::string const& key, std::string const& value)
{
    auto db = state.db->lock();
    ASSERT_OK(db);
    ASSERT_OK(set_config(*db.value(), key, value));
}

void set_task_limit(AppState& state, std::string const& value) { store_setting(state, "max_concurrent_tasks", value); }

void execute_sql(AppState& state, std::string const& sql)
{
    auto db = state.db->lock();
    ASSERT_OK(db);
    ASSERT_OK(db.value()->execute(sql));
}

void write_pipeline_scenario(fs::path const& work_dir, nlohmann::json const& scenario)
{
    write_file(work_dir / "scenario.json", scenario.dump());
}

std::uint16_t free_port()
{
    // The system may hand out a just-released port again; two services of one test must not share one.
    static std::mutex lock;
    static std::set<std::uint16_t> handed_out;
    std::lock_guard guard(lock);
    for (;;) {
        int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        if (handed_out.insert(ntohs(address.sin_port)).second)
            return ntohs(address.sin_port);
    }
}

bool eventually(std::function<bool()> const& condition, std::chrono::milliseconds limit)
{
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace qv::testing
