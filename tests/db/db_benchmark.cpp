#include <benchmark/benchmark.h>

#include "db/database.h"
#include "db/status_filter.h"
#include "db/task_queries.h"
#include "platform/environment.h"
#include "support/against_reference.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace qv {
namespace {

constexpr int task_count = 10'000;

template <typename T>
T checked(Result<T> result)
{
    if (!result.ok())
        throw std::runtime_error(result.error());
    return result.release_value();
}

void checked(Result<void> result)
{
    if (!result.ok())
        throw std::runtime_error(result.error());
}

// A data folder with app.db and a private key folder for the secrets of the cloud tasks.
struct Store {
    Store()
    {
        checked(set_env_var("XDG_CONFIG_HOME", (temp / "config").string()));
        db.emplace(checked(Database::open(temp / "data" / "app.db")));
    }

    // One task in four is a cloud task with a sealed access token, as a mixed task list has.
    void add_tasks()
    {
        checked(db->execute("BEGIN"));
        for (int index = 0; index < task_count; ++index) {
            auto const id = fmt::format("task-{:05}", index);
            auto const folder = "/var/lib/quorvin/tasks/" + id;
            if (index % 4 == 0) {
                checked(insert_cloud_task(*db,
                    NewCloudTask {.id = id, .file_name = "page.png", .source_path = folder + "/source.png",
                        .work_dir = folder, .source_lang = "ja", .target_lang = "zh-CN", .model_key = "standard",
                        .access_token = "eyJhbGciOiJIUzI1NiJ9.bench-token", .ignore_product = false}));
            } else {
                checked(insert_local_task(*db,
                    NewLocalTask {.id = id, .file_name = "page.png", .source_path = folder + "/source.png",
                        .work_dir = folder, .source_lang = "ja", .target_lang = "en",
                        .original_path = "/home/user/pictures/page.png", .save_mode = "same_dir", .is_batch = true}));
            }
        }
        checked(db->execute("COMMIT"));
    }

    testing::TempDir temp;
    std::optional<Database> db;
};

void list_tasks_as_json(benchmark::State& state)
{
    Store store;
    store.add_tasks();
    for (auto _ : state) {
        std::string text;
        checked(append_newest_tasks_json(*store.db, task_count, text));
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * task_count);
}
BENCHMARK(list_tasks_as_json)->Unit(benchmark::kMillisecond);

void clear_tasks(benchmark::State& state)
{
    Store store;
    for (auto _ : state) {
        state.PauseTiming();
        store.add_tasks();
        state.ResumeTiming();
        auto const cleared = checked(clear_tasks_by_filter(*store.db, std::nullopt));
        if (cleared != task_count)
            throw std::runtime_error("not every task was cleared");
    }
    state.SetItemsProcessed(state.iterations() * task_count);
}
BENCHMARK(clear_tasks)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening an app.db whose 2,500 cloud tasks hold their access tokens in clear, as an older version
// left them: the open seals every one. The goal is an absolute time (under 0.5 s); there is no
// reference to compare with.
void open_resealing_2500_plain_tokens(benchmark::State& state)
{
    std::vector<double> times;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            Store store;
            store.add_tasks();
            checked(store.db->execute("UPDATE translation_tasks SET cloud_access_token = 'plain-token-' || id "
                                      "WHERE cloud_access_token IS NOT NULL"));
            auto const path = store.temp / "data" / "app.db";
            store.db.reset();
            times.push_back(testing::seconds_of([&] { store.db.emplace(checked(Database::open(path))); }));
            auto sealed = checked(store.db->prepare(
                "SELECT COUNT(*) FROM translation_tasks WHERE cloud_access_token LIKE 'qv1:%'"));
            (void)checked(sealed.step());
            if (checked(sealed.int32(0)) != task_count / 4)
                throw std::runtime_error("not every token was sealed");
        }
    }
    state.counters["open_ms"] = testing::median(times) * 1e3;
    state.counters["goal_ms"] = 500;
}
BENCHMARK(open_resealing_2500_plain_tokens)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace qv

BENCHMARK_MAIN();
