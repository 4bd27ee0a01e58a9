#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "db/task_record.h"
#include "state/app_state.h"
#include "support/temp_dir.h"

namespace qv::testing {

// The data folder of this test process. On first use the application paths are set to it, with
// the fake Python scripts of tests/fixtures/python as the staged Python code and
// /usr/bin/python3 as the installed interpreter.
std::filesystem::path const& engine_data_dir();

// A shared state around a database of its own; no warm-up runs.
struct EngineState {
    TempDir folder;
    AppState state;
};
std::unique_ptr<EngineState> make_engine_state();

// A queued local task whose work folder (holding source.png) lies in the state's folder.
std::string add_local_task(EngineState& engine, std::string const& file_name = "page.png");
TranslationTask read_task(AppState& state, std::string const& id);
std::filesystem::path work_dir_of(AppState& state, std::string const& id);

// A fresh state with one queued local task, the starting point of most engine tests.
struct OneLocalTask {
    std::unique_ptr<EngineState> engine = make_engine_state();
    AppState& state = engine->state;
    std::string id = add_local_task(*engine);
    std::filesystem::path work_dir = work_dir_of(state, id);
};

// Stores a setting in the state's database.
void store_setting(AppState& state, std::string const& key, std::string const& value);
// The most tasks that may run at once.
void set_task_limit(AppState& state, std::string const& value);
// Runs a statement on the state's database, for rows the store functions do not write.
void execute_sql(AppState& state, std::string const& sql);

// What the fake pipeline of the task does (see run_pipeline.py).
void write_pipeline_scenario(std::filesystem::path const& work_dir, nlohmann::json const& scenario);

std::uint16_t free_port();

// Polls until the condition holds or the limit passes; true when it held.
bool eventually(std::function<bool()> const& condition, std::chrono::milliseconds limit = std::chrono::seconds(20));

} // namespace qv::testing
