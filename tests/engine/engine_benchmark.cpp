#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "db/config_store.h"
#include "db/task_queries.h"
#include "engine/pipeline_runner.h"
#include "engine/scheduler.h"
#include "engine_test_support.h"
#include "support/against_reference.h"

using namespace qv;
using namespace qv::testing;

namespace {

void execute(AppState& state, std::string const& sql)
{
    auto db = state.db->lock();
    (void)db.value()->execute(sql);
}

// One pass over 1,000 queued tasks: with the default limit it claims 5, with a limit of 1,000 it
// claims them all. Workers are not started; only the pass itself is measured.
void scheduling_pass_over_1000_queued_tasks(benchmark::State& bench)
{
    auto engine = make_engine_state();
    auto& state = engine->state;
    for (int i = 0; i < 1000; ++i)
        add_local_task(*engine);
    {
        auto db = state.db->lock();
        (void)set_config(*db.value(), "max_concurrent_tasks", std::to_string(bench.range(0)));
    }
    std::size_t claimed = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        execute(state, "UPDATE translation_tasks SET status = 'queued'");
        bench.ResumeTiming();
        schedule_queued_tasks(state.queue, [&](TaskJob) -> Result<void> {
            ++claimed;
            return {};
        });
    }
    bench.counters["claimed_per_pass"] = static_cast<double>(claimed) / static_cast<double>(bench.iterations());
}
BENCHMARK(scheduling_pass_over_1000_queued_tasks)->Arg(5)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same pass written against the raw sqlite3 API in one transaction: per turn the limit, the
// count of active tasks, the oldest waiting task and its claim, as the scheduling pass does them.
std::size_t reference_pass(sqlite3* db)
{
    sqlite3_stmt* limit = nullptr;
    sqlite3_stmt* count = nullptr;
    sqlite3_stmt* oldest = nullptr;
    sqlite3_stmt* claim = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM app_config WHERE key = 'max_concurrent_tasks'", -1, &limit, nullptr);
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM translation_tasks WHERE status IN ('running', 'ocr', 'mask', "
        "'inpaint', 'translate', 'layout')", -1, &count, nullptr);
    sqlite3_prepare_v2(db, "SELECT id, file_name, source_path, status, progress, stage_message, error_message, "
        "source_lang, target_lang, inpainted_path, project_json_path, work_dir, created_at, updated_at, original_path, "
        "save_mode, output_dir, output_path, is_batch, engine_mode, cloud_task_id, model_key, cloud_access_token, "
        "ignore_product FROM translation_tasks WHERE status IN ('queued', 'pending') ORDER BY created_at ASC LIMIT 1",
        -1, &oldest, nullptr);
    sqlite3_prepare_v2(db, "UPDATE translation_tasks SET status = 'running', progress = 0, stage_message = 'Queued', "
        "updated_at = ?1 WHERE id = ?2", -1, &claim, nullptr);
    std::size_t claimed = 0;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (;;) {
        sqlite3_step(limit);
        int const max_tasks = sqlite3_column_int(limit, 0);
        sqlite3_reset(limit);
        sqlite3_step(count);
        int const active = sqlite3_column_int(count, 0);
        sqlite3_reset(count);
        if (active >= max_tasks || sqlite3_step(oldest) != SQLITE_ROW) {
            sqlite3_reset(oldest);
            break;
        }
        std::string const id(reinterpret_cast<char const*>(sqlite3_column_text(oldest, 0)));
        sqlite3_reset(oldest);
        sqlite3_bind_text(claim, 1, "2026-01-01T00:00:00.123+00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(claim, 2, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(claim);
        sqlite3_reset(claim);
        ++claimed;
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    for (auto* statement : {limit, count, oldest, claim})
        sqlite3_finalize(statement);
    return claimed;
}

// Claiming 1,000 queued tasks in one pass, against the same pass in one transaction.
void claiming_1000_tasks_against_one_transaction(benchmark::State& bench)
{
    auto engine = make_engine_state();
    auto& state = engine->state;
    for (int i = 0; i < 1000; ++i)
        add_local_task(*engine);
    {
        auto db = state.db->lock();
        (void)set_config(*db.value(), "max_concurrent_tasks", "1000");
    }
    sqlite3* raw = nullptr;
    sqlite3_open((engine->folder / "app.db").c_str(), &raw);
    sqlite3_busy_timeout(raw, 5000);
    std::size_t ours = 0;
    std::size_t reference = 0;
    compare_with_reference(
        bench,
        [&] {
            ours = 0;
            schedule_queued_tasks(state.queue, [&](TaskJob) -> Result<void> {
                ++ours;
                return {};
            });
        },
        [&] { reference = reference_pass(raw); }, 3,
        [&] { execute(state, "UPDATE translation_tasks SET status = 'queued'"); });
    sqlite3_close(raw);
    bench.counters["claimed"] = static_cast<double>(ours);
    bench.counters["reference_claimed"] = static_cast<double>(reference);
}
BENCHMARK(claiming_1000_tasks_against_one_transaction)->Unit(benchmark::kMillisecond)->Iterations(1);

// A fake pipeline prints progress lines as fast as it can; each costs the runner a pause check and
// a row update.
void runner_progress_lines(benchmark::State& bench)
{
    auto engine = make_engine_state();
    auto& state = engine->state;
    auto const id = add_local_task(*engine);
    auto const work_dir = work_dir_of(state, id);
    auto const lines = bench.range(0);
    write_pipeline_scenario(work_dir, { { "steps", { { { "spam", lines } } } }, { "exit", 1 } });
    for (auto _ : bench) {
        auto result = run_pipeline(PipelineRun { state.db, state.services, state.processes, id, work_dir, "ja", "zh-CN", {} });
        benchmark::DoNotOptimize(result);
    }
    bench.SetItemsProcessed(bench.iterations() * lines);
}
BENCHMARK(runner_progress_lines)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
