// Whole command calls through dispatch_command, JSON writing of the answer included.

#include <benchmark/benchmark.h>

#include "command_fixture.h"
#include "commands/dispatcher.h"
#include "db/task_queries.h"
#include "platform/uuid.h"
#include "support/temp_dir.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

struct BenchState {
    BodiesHost host;
    fs::path big_file;

    BenchState()
    {
        auto built = build_app_state(test_data_dir());
        if (!built.ok())
            throw std::runtime_error(built.error());
        host.state = std::make_shared<AppState>(built.release_value());
        auto db = host.state->db->lock();
        if (!db.ok() || !(*db.value()).execute("DELETE FROM translation_tasks; BEGIN").ok())
            throw std::runtime_error("cannot prepare the task table");
        for (int i = 0; i < 10'000; ++i) {
            NewLocalTask task;
            task.id = uuid_v4();
            task.file_name = "page-" + std::to_string(i) + ".png";
            task.work_dir = (test_data_dir() / "tasks" / task.id).string();
            task.source_path = task.work_dir + "/source.png";
            task.source_lang = "ja";
            task.target_lang = "en";
            task.original_path = "/home/user/pictures/" + task.file_name;
            task.save_mode = "same_dir";
            task.is_batch = true;
            if (!insert_local_task(*db.value(), task).ok())
                throw std::runtime_error("insert failed");
        }
        if (!(*db.value()).execute("COMMIT").ok())
            throw std::runtime_error("commit failed");
        big_file = test_data_dir() / "tasks" / "big" / "inpainted.png";
        std::string bytes(20 * 1024 * 1024, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 31 % 256);
        write_file(big_file, bytes);
    }

    std::size_t call(std::string const& name, nlohmann::json arguments)
    {
        std::size_t answered = 0;
        bool resolved = false;
        dispatch_command(CommandCall {name, std::move(arguments),
                             [&](CommandReply reply) {
                                 answered = reply.json.size();
                                 resolved = reply.kind == CommandReply::Kind::Resolve;
                             }},
            host);
        if (!resolved)
            throw std::runtime_error(name + " failed");
        return answered;
    }
};

BenchState& bench_state()
{
    static BenchState state;
    return state;
}

void BM_ListTenThousandTasks(benchmark::State& state)
{
    auto& bench = bench_state();
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = bench.call("list_translation_tasks", {{"limit", 10'000}});
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ListTenThousandTasks)->Unit(benchmark::kMillisecond);

void BM_ReadTwentyMegabyteFile(benchmark::State& state)
{
    auto& bench = bench_state();
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = bench.call("read_data_dir_file", {{"path", bench.big_file.string()}});
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReadTwentyMegabyteFile)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv::testing

BENCHMARK_MAIN();
