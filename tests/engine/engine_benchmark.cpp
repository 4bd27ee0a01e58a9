#include <benchmark/benchmark.h>

#include "db/config_store.h"
#include "db/task_queries.h"
#include "engine/pipeline_runner.h"
#include "engine/scheduler.h"
#include "engine_test_support.h"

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
