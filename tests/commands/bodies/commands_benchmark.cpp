// Whole command calls through dispatch_command, the writing of the answer included, each measured
// against a plain C reference doing the same work in the same run (answer_references.c).

#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "answer_references.h"
#include "command_fixture.h"
#include "commands/dispatcher.h"
#include "db/task_queries.h"
#include "platform/uuid.h"
#include "support/against_reference.h"
#include "support/temp_dir.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

constexpr int task_count = 10'000;

template <typename T>
T checked(Result<T> result)
{
    if (!result.ok())
        throw std::runtime_error(result.error());
    return result.release_value();
}

NewLocalTask local_task(int index)
{
    NewLocalTask task;
    task.id = uuid_v4();
    task.file_name = "page-" + std::to_string(index) + ".png";
    task.work_dir = (test_data_dir() / "tasks" / task.id).string();
    task.source_path = task.work_dir + "/source.png";
    task.source_lang = "ja";
    task.target_lang = "en";
    task.original_path = "/home/user/pictures/" + task.file_name;
    task.save_mode = "same_dir";
    task.is_batch = true;
    return task;
}

// One task in four is a cloud task with a sealed access token, as a mixed task list has.
NewCloudTask cloud_task(int index)
{
    auto const local = local_task(index);
    return NewCloudTask {.id = local.id, .file_name = local.file_name, .source_path = local.source_path,
        .work_dir = local.work_dir, .source_lang = "ja", .target_lang = "zh-CN", .model_key = "standard",
        .access_token = "eyJhbGciOiJIUzI1NiJ9.bench-token", .ignore_product = false};
}

struct CText {
    char* data = nullptr;
    std::size_t length = 0;
    ~CText() { std::free(data); }
    std::string_view view() const { return {data, length}; }
};

struct BenchState {
    BodiesHost host;
    fs::path big_file;
    sqlite3* raw = nullptr;

    BenchState()
    {
        host.state = std::make_shared<AppState>(checked(build_app_state(test_data_dir())));
        auto db = checked(host.state->db->lock());
        checked(db->execute("DELETE FROM translation_tasks; BEGIN"));
        for (int i = 0; i < task_count; ++i) {
            if (i % 4 == 0)
                checked(insert_cloud_task(*db, cloud_task(i)));
            else
                checked(insert_local_task(*db, local_task(i)));
        }
        checked(db->execute("COMMIT"));
        big_file = test_data_dir() / "tasks" / "big" / "inpainted.png";
        std::string bytes(20 * 1024 * 1024, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 31 % 256);
        write_file(big_file, bytes);
        if (sqlite3_open_v2((test_data_dir() / "app.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open app.db for the reference");
    }
    ~BenchState() { sqlite3_close(raw); }

    // The whole answer as the page gets it.
    std::string call(std::string const& name, nlohmann::json arguments)
    {
        std::string answer;
        bool resolved = false;
        dispatch_command(CommandCall {name, std::move(arguments),
                             [&](CommandReply reply) {
                                 answer = std::move(reply.text);
                                 resolved = reply.kind == CommandReply::Kind::Resolve;
                             }},
            host);
        if (!resolved)
            throw std::runtime_error(name + " failed");
        return answer;
    }
};

BenchState& bench_state()
{
    static BenchState state;
    return state;
}

// list_translation_tasks of 10,000 tasks against the raw sqlite3 reference on the same app.db.
void BM_ListTenThousandTasks(benchmark::State& state)
{
    auto& bench = bench_state();
    std::string ours;
    CText reference;
    compare_with_reference(
        state, [&] { ours = bench.call("list_translation_tasks", {{"limit", task_count}}); },
        [&] {
            reference = CText {};
            reference.data = reference_task_list_json(bench.raw, task_count, &reference.length);
        });
    state.counters["answer_bytes"] = static_cast<double>(ours.size());
    state.counters["identical"] = ours == "{\"ok\":" + std::string(reference.view()) + "}" ? 1 : 0;
}
BENCHMARK(BM_ListTenThousandTasks)->Unit(benchmark::kMillisecond)->Iterations(1);

// read_data_dir_file of a 20 MB file against reading and formatting it in C; the memory it takes
// against the least possible, the answer once.
void BM_ReadTwentyMegabyteFile(benchmark::State& state)
{
    auto& bench = bench_state();
    std::size_t answer_bytes = 0;
    compare_with_reference(
        state, [&] { answer_bytes = bench.call("read_data_dir_file", {{"path", bench.big_file.string()}}).size(); },
        [&] {
            CText reference;
            reference.data = reference_bytes_json(bench.big_file.c_str(), &reference.length);
        });
    double const rise = peak_memory_rise([&] { bench.call("read_data_dir_file", {{"path", bench.big_file.string()}}); });
    state.counters["answer_bytes"] = static_cast<double>(answer_bytes);
    state.counters["peak_memory_mb"] = rise / 1e6;
    state.counters["memory_ratio"] = rise / static_cast<double>(answer_bytes);
}
BENCHMARK(BM_ReadTwentyMegabyteFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace qv::testing

BENCHMARK_MAIN();
