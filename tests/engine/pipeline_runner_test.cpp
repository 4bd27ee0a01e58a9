/*
 * Runs the real pipeline runner against a scripted Python process and checks what ends up in the
 * task row, the work folder, the log and the process registry. Each scenario is a JSON list of
 * steps, such as writing a file, printing a line or waiting for a file, with an optional exit
 * code. The runner reads the process's output, turns recognised lines into task changes, and
 * settles the result from those lines, the exit status and the files left behind. Pause tests act
 * from the test thread while the run proceeds on another, so they wait for a stored status before
 * they interfere.
 */
#include <future>
#include <gtest/gtest.h>

#include "db/project_queries.h"
#include "db/task_queries.h"
#include "db/task_transitions.h"
#include "engine/pipeline_runner.h"
#include "engine/pipeline_slot.h"
#include "engine/process_registry.h"
#include "engine/progress_event.h"
#include "engine/python_env.h"
#include "engine/task_worker.h"
#include "engine/work_folder.h"
#include "engine_test_support.h"
#include "platform/process/child_process.h"
#include "support/result_assertions.h"
#include "support/scoped_env.h"

using namespace qv;
using namespace qv::testing;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Holds one task in its own work folder, already claimed, so a test can go straight to running the
// pipeline. Every case that needs fresh state builds a new one, because a run leaves its status,
// message and files behind.
struct Runner : OneLocalTask {

    Runner()
    {
        // Claimed, as the scheduling pass leaves it.
        auto db = state.db->lock();
        // These are EXPECT checks because GoogleTest's ASSERT macros return from the enclosing
        // function, which a constructor does not allow. The database lock is held until the
        // constructor ends and is free again before a run begins.
        EXPECT_TRUE(db.ok());
        EXPECT_TRUE(claim_next_queued_task(*db.value()).ok());
    }

    // Blocks until the pipeline ends and returns its result. The scenario has to be in the work
    // folder before the process starts. Without a resume stage the run starts from the beginning.
    Result<void> run(json const& scenario, std::optional<std::string> resume_stage = std::nullopt)
    {
        write_pipeline_scenario(work_dir, scenario);
        return run_pipeline(pipeline_run(std::move(resume_stage)));
    }

    // A run on another thread, for tests that act while it is under way.
    std::future<Result<void>> start(json const& scenario)
    {
        write_pipeline_scenario(work_dir, scenario);
        // The lambda uses this object from the other thread, so the Runner must outlive the
        // future. Tests declare the Runner first, which makes the future go first, and the
        // destructor of a future from std::async waits for the thread to finish.
        return std::async(std::launch::async, [this] { return run_pipeline(pipeline_run(std::nullopt)); });
    }

    // Shares the same database, services and process registry as the test, which lets a test pause
    // or kill the run from outside.
    PipelineRun pipeline_run(std::optional<std::string> resume_stage)
    {
        return PipelineRun { state.db, state.services, state.processes, id, work_dir, "ja", "zh-CN",
            std::move(resume_stage) };
    }

    TranslationTask task() { return read_task(state, id); }

    // Tells whether the registry still has a slot for this task. A lock that cannot be taken also
    // gives false.
    bool registered()
    {
        auto slots = state.processes->slots.lock();
        return slots.ok() && slots.value()->contains(id);
    }

    void configure(std::string const& key, std::string const& value) { store_setting(state, key, value); }
};

// Builds a scenario that prints the given lines to standard output and then exits. The default
// exit code is 1, so a run whose lines settle nothing ends in an error instead of going on to look
// for output files.
json lines(std::vector<std::string> const& out, int exit_code = 1)
{
    json steps = json::array();
    for (auto const& line : out)
        steps.push_back({ { "out", line } });
    return { { "steps", steps }, { "exit", exit_code } };
}

bool process_gone(std::string const& pid)
{
    // Linux keeps the /proc entry of a dead child until its parent has reaped it, so this passes
    // only once the process is both dead and reaped. The pid text goes into the path as it is.
    return eventually([&] { return !fs::exists("/proc/" + pid); });
}

} // namespace

TEST(PipelineRunner, ProgressLinesSetActiveStatusesOnly)
{
    struct Case {
        std::string line;
        TaskStatus status;
        std::int32_t progress;
        std::string message;
    };
    // Missing fields fall back to Running, 0 and an empty message, and a null message counts as
    // missing. Progress is stored as sent: 150 and -1 are not clamped to a percentage. Stage words
    // are case-sensitive, so "Mask" gives Running while "mask" gives Mask.
    for (auto const& [line, status, progress, message] : {
             Case { R"({"type":"progress"})", TaskStatus::Running, 0, "" },
             Case { R"({"type":"progress","stage":"mask","progress":40,"message":"Masking"})", TaskStatus::Mask, 40, "Masking" },
             Case { R"({"type":"progress","stage":"layout","progress":150,"message":null})", TaskStatus::Layout, 150, "" },
             Case { R"({"type":"progress","stage":"ocr","progress":-1,"extra":[1,{"a":2}]})", TaskStatus::Ocr, -1, "" },
             // A stage that is not an active status word cannot finish, fail, pause or requeue the task.
             Case { R"({"type":"progress","stage":"Mask","progress":5})", TaskStatus::Running, 5, "" },
             Case { R"({"type":"progress","stage":"completed","progress":6})", TaskStatus::Running, 6, "" },
             Case { R"({"type":"progress","stage":"paused","progress":7})", TaskStatus::Running, 7, "" },
             Case { R"({"type":"progress","stage":"queued","progress":8})", TaskStatus::Running, 8, "" },
         }) {
        Runner runner;
        (void)runner.run(lines({ line }));
        // The run itself returns an error because of exit code 1, but that does not write Failed
        // to the task, so the status set by the progress line can still be read here.
        auto const task = runner.task();
        EXPECT_EQ(task.status, status) << line;
        EXPECT_EQ(task.progress, progress) << line;
        EXPECT_EQ(task.stage_message, message) << line;
        EXPECT_FALSE(runner.registered());
    }
}

TEST(PipelineRunner, InvalidAndUnknownLinesAreSkipped)
{
    Runner runner;
    // Each line breaks one rule: a fractional or quoted progress, a repeated key, text after the
    // object, 2147483648 (one above the largest 32-bit signed value), an array at the top, no
    // type, a type in the wrong case, cut-off JSON, blank or plain text. A bad line is dropped
    // whole and does not end the run.
    auto const result = runner.run(lines({
        R"({"type":"progress","stage":"mask","progress":12.5})",
        R"({"type":"progress","stage":"mask","progress":"40"})",
        R"({"type":"progress","stage":"mask","stage":"ocr"})",
        R"({"type":"progress","stage":"mask"} x)",
        R"({"type":"progress","progress":2147483648})",
        R"(["progress","mask",40])",
        R"({"stage":"mask"})",
        R"({"type":"Error","error":"ignored"})",
        R"({"type":"progress","stage":"mask",)",
        "   ",
        "not json",
    }));
    ASSERT_ERROR(result, "Python pipeline exited with status exit code: 1");
    auto const task = runner.task();
    EXPECT_EQ(task.status, TaskStatus::Running);
    EXPECT_EQ(task.progress, 0);
    // "Queued" is the message left from claiming the task. An accepted progress line without a
    // message would have replaced it with an empty one, so this shows that no line was applied
    // even in part.
    EXPECT_EQ(task.stage_message, "Queued");
}

TEST(PipelineRunner, ReportedPauseStoresTheStageAndTheStageToResumeFrom)
{
    struct Case {
        std::string line;
        std::string stored_stage;
        std::string resume_stage;
    };
    // The stage that was reported is stored on the task, while the marker file holds the stage to
    // continue with. A pause at "mask" stores "mask" and resumes from "translate"; without a
    // stage, "ocr" is assumed, which resumes from "mask".
    for (auto const& [line, stored_stage, resume_stage] : {
             Case { R"({"type":"paused","stage":"mask"})", "mask", "translate" },
             Case { R"({"type":"paused"})", "ocr", "mask" },
             Case { R"({"type":"paused","stage":"inpaint"})", "inpaint", "translate" },
             Case { R"({"type":"paused","stage":"translate"})", "translate", "layout" },
             Case { R"({"type":"paused","stage":"layout"})", "layout", "ocr" },
         }) {
        Runner runner;
        // A reported pause counts as success in spite of exit code 1, and the progress line after
        // it must not turn the task back to an active status.
        ASSERT_OK(runner.run(lines({ line, R"({"type":"progress","stage":"mask"})" })));
        auto const task = runner.task();
        EXPECT_EQ(task.status, TaskStatus::Paused) << line;
        EXPECT_EQ(task.stage_message, stored_stage) << line;
        EXPECT_EQ(read_resume_marker(runner.work_dir), resume_stage) << line;
        EXPECT_FALSE(fs::exists(runner.work_dir / ".paused"));
        EXPECT_FALSE(runner.registered());
    }
}

TEST(PipelineRunner, CompletedLineCompletesWithTheWorkFolderOutputs)
{
    Runner runner;
    // The completed line names no paths, so the runner has to fall back to inpainted.png and
    // project.json in the work folder. Both are written before the line is printed.
    json scenario = { { "steps",
        { { { "write", { { "name", "inpainted.png" }, { "text", "png" } } } },
            { { "write", { { "name", "project.json" }, { "text", R"({"fileName":"page.png"})" } } } },
            { { "out", R"({"type":"completed"})" } } } } };
    ASSERT_OK(runner.run(scenario));
    auto const task = runner.task();
    EXPECT_EQ(task.status, TaskStatus::Completed);
    EXPECT_EQ(task.progress, 100);
    EXPECT_EQ(task.inpainted_path, (runner.work_dir / "inpainted.png").string());
    EXPECT_EQ(task.project_json_path, (runner.work_dir / "project.json").string());
    // The cover is rendered from project.json, which is where the name page.png comes from, and it
    // then becomes the project's source image.
    EXPECT_EQ(read_file(runner.work_dir / "cover.png"), "RENDERED page.png");
    auto db = runner.state.db->lock();
    ASSERT_OK(db);
    auto project = fetch_project_for_task(*db.value(), runner.id);
    ASSERT_OK(project);
    ASSERT_TRUE(project.value());
    EXPECT_EQ(project.value()->source_image_path, (runner.work_dir / "cover.png").string());
}

TEST(PipelineRunner, RelativeResultPathsAreTakenInsideTheWorkFolder)
{
    Runner runner;
    // Here the completed line names its own files, so the default names are not used. The stored
    // paths are the relative names joined to the work folder.
    json scenario = { { "steps",
        { { { "write", { { "name", "result.png" }, { "text", "png" } } } },
            { { "write", { { "name", "doc.json" }, { "text", R"({"fileName":"x"})" } } } },
            { { "out", R"({"type":"completed","inpainted_path":"result.png","project_json_path":"doc.json"})" } } } } };
    ASSERT_OK(runner.run(scenario));
    auto const task = runner.task();
    EXPECT_EQ(task.inpainted_path, (runner.work_dir / "result.png").string());
    EXPECT_EQ(task.project_json_path, (runner.work_dir / "doc.json").string());
}

TEST(PipelineRunner, ErrorLineFailsTheTaskWithItsMessage)
{
    for (auto const& [line, message] : { std::pair { R"({"type":"error","error":"OCR crashed"})", "OCR crashed" },
             std::pair { R"({"type":"error"})", "Unknown pipeline error" } }) {
        Runner runner;
        // Exit code 0 does not rescue the run: an error line decides the result. Unlike a bad exit
        // status, it also marks the task as Failed and stores the message.
        ASSERT_ERROR(runner.run(lines({ line }, 0)), message);
        auto const task = runner.task();
        EXPECT_EQ(task.status, TaskStatus::Failed);
        EXPECT_EQ(task.error_message, message);
        EXPECT_FALSE(runner.registered());
    }
}

TEST(PipelineRunner, ExitStatusDecidesTheEndOfASilentRun)
{
    struct Case {
        json scenario;
        std::string error;
    };
    // No line settles these runs. After a non-zero exit, the non-blank lines of standard error are
    // joined with newlines as the error; if there are none, the exit status is used. Exit 0 still
    // fails when the outputs do not make a finished project. The byte ff never occurs in UTF-8: on
    // standard output it fails the run, on standard error it is only replaced.
    for (auto const& [scenario, expected] : {
             Case { { { "steps", { { { "err", "Traceback: boom" } }, { { "err", "   " } }, { { "err", "ValueError: x" } } } },
                        { "exit", 2 } },
                 "Traceback: boom\nValueError: x" },
             Case { { { "steps", { { { "err", "  " } } } }, { "exit", 3 } }, "Python pipeline exited with status exit code: 3" },
             Case { { { "steps", { { { "signal", 9 } } } } }, "Python pipeline exited with status signal: 9" },
             Case { { { "exit", 0 } }, "Pipeline finished without producing project.json" },
             Case { { { "steps", { { { "write", { { "name", "project.json" }, { "text", "{}" } } } } } } },
                 "Pipeline finished without producing project.json" },
             Case { { { "steps", { { { "out_hex", "7b22747970ff0a" } } } } }, "stream did not contain valid UTF-8" },
             // Invalid text on standard error is read with replacement characters and reading goes on.
             Case { { { "steps", { { { "err_hex", "6f6f7073ff0a" } }, { { "err", "Traceback: after" } } } }, { "exit", 2 } },
                 "oops\xEF\xBF\xBD\nTraceback: after" },
         }) {
        Runner runner;
        ASSERT_ERROR(runner.run(scenario), expected);
        EXPECT_FALSE(runner.registered());
    }

    // The opposite case: with both output files in place and a normal exit, the task completes
    // although no completed line was printed.
    Runner clean;
    json const outputs = { { "steps",
        { { { "write", { { "name", "inpainted.png" }, { "text", "png" } } } },
            { { "write", { { "name", "project.json" }, { "text", R"({"fileName":"p"})" } } } } } } };
    ASSERT_OK(clean.run(outputs));
    EXPECT_EQ(clean.task().status, TaskStatus::Completed);
}

TEST(PipelineRunner, CommandLineAndEnvironment)
{
    Runner runner;
    runner.configure("deepl_mode", "pro");
    // The spaces around both keys are deliberate: the values checked below must arrive trimmed.
    runner.configure("deepl_pro_api_key", "  pro-key-1234  ");
    runner.configure("google_translate_enabled", "true");
    runner.configure("google_translate_api_key", " g-key-5678 ");
    runner.configure("inpaint_model", "migan");
    // Both variables must be set before the run, since the child's environment is prepared when it
    // starts. The first has to be overridden for the child, and the second must not be handed on
    // to it.
    ScopedEnv inherited_home("PYTHONHOME", "/inherited/home");
    ScopedEnv serve_token("QUORVIN_SERVE_TOKEN", "serve-secret");
    (void)runner.run({ { "record", true }, { "exit", 1 } }, "translate");

    // The scripted process records its arguments, working directory and environment in this file.
    // The run's own result is ignored, as exit code 1 makes it an error anyway.
    auto const invocation = json::parse(read_file(runner.work_dir / "invocation.json"));
    EXPECT_EQ(invocation["argv"], json({ "--task-id", runner.id, "--work-dir", runner.work_dir.string(), "--source-lang",
                                      "ja", "--target-lang", "zh-CN", "--resume-from-stage", "translate" }));
    auto const& env = invocation["env"];
    // The interpreter /usr/bin/python3 has its home, with lib/python3.*/encodings, in /usr.
    EXPECT_EQ(env["PYTHONHOME"], "/usr");
    EXPECT_EQ(invocation["cwd"], "/usr");
    EXPECT_EQ(env["PYTHONUTF8"], "1");
    EXPECT_EQ(env["PYTHONIOENCODING"], "utf-8");
    EXPECT_EQ(env["PYTHONNOUSERSITE"], "1");
    EXPECT_EQ(env["PYTHONUNBUFFERED"], "1");
    // Compared in canonical form, with symbolic links resolved, unlike the model paths below.
    EXPECT_EQ(env["PYTHONPATH"], fs::canonical(engine_data_dir() / "bundled-python").string());
    EXPECT_EQ(env["QUORVIN_MODELS_DIR"], (engine_data_dir() / "bundled-python" / "models").string());
    EXPECT_EQ(env["LAMA_MODEL"], (engine_data_dir() / "bundled-python" / "models" / "lama" / "lama_fp32.onnx").string());
    EXPECT_EQ(env["QUORVIN_OCR_SERVICE_URL"], "http://127.0.0.1:18765");
    EXPECT_EQ(env["QUORVIN_INPAINT_SERVICE_URL"], "http://127.0.0.1:18766");
    EXPECT_EQ(env["QUORVIN_OCR_PORT"], "18765");
    EXPECT_EQ(env["QUORVIN_INPAINT_PORT"], "18766");
    EXPECT_EQ(env["QUORVIN_DATA_DIR"], engine_data_dir().string());
    // The token's value is not known in advance, so only its length is checked.
    EXPECT_EQ(env["QUORVIN_SERVICE_TOKEN"].get<std::string>().size(), 64u);
    EXPECT_EQ(env["QUORVIN_DEEPL_ENABLED"], "1");
    EXPECT_EQ(env["QUORVIN_DEEPL_MODE"], "pro");
    EXPECT_EQ(env["QUORVIN_DEEPL_API_KEY"], "pro-key-1234");
    EXPECT_EQ(env["QUORVIN_GOOGLE_TRANSLATE_ENABLED"], "1");
    EXPECT_EQ(env["QUORVIN_GOOGLE_TRANSLATE_API_KEY"], "g-key-5678");
    EXPECT_EQ(env["QUORVIN_INPAINT_MODEL"], "migan");
    EXPECT_TRUE(env.contains("QUORVIN_CLOUD_API_BASE_URL"));
    EXPECT_FALSE(env.contains("QUORVIN_SERVE_TOKEN"));
    EXPECT_TRUE(fs::is_directory(engine_data_dir() / "logs"));
}

TEST(PipelineRunner, UnreadableSettingsStartThePipelineWithoutTranslationVariables)
{
    Runner runner;
    runner.configure("deepl_mode", "free");
    runner.configure("deepl_free_api_key", "free-key");
    // A value that is not a number makes the settings as a whole unreadable. The DeepL values
    // above are valid, yet they are left out too, and the pipeline still starts.
    runner.configure("max_concurrent_tasks", "abc");
    (void)runner.run({ { "record", true }, { "exit", 1 } }, "");

    auto const invocation = json::parse(read_file(runner.work_dir / "invocation.json"));
    // Four flags with one value each make 8. An empty resume stage is treated like none; a real
    // one would add --resume-from-stage and its value, giving 10.
    EXPECT_EQ(invocation["argv"].size(), 8u);
    auto const& env = invocation["env"];
    EXPECT_FALSE(env.contains("QUORVIN_DEEPL_ENABLED"));
    EXPECT_FALSE(env.contains("QUORVIN_DEEPL_API_KEY"));
    EXPECT_FALSE(env.contains("QUORVIN_INPAINT_MODEL"));
}

TEST(PipelineRunner, KnownKeysNeverReachTheLogOrTheTaskError)
{
    Runner runner;
    runner.configure("deepl_mode", "free");
    runner.configure("deepl_free_api_key", "secret-deepl-key");
    // The key is replaced inside the text, and the words around it stay. The same masked line has
    // to appear in the returned error and in the log.
    auto const result = runner.run({ { "steps", { { { "err", "auth failed for key secret-deepl-key, sorry" } } } }, { "exit", 1 } });
    ASSERT_ERROR(result, "auth failed for key ***, sorry");
    auto const log = read_file(engine_data_dir() / "logs" / "app.log");
    EXPECT_NE(log.find("[pipeline] auth failed for key ***, sorry"), std::string::npos);
    EXPECT_EQ(log.find("secret-deepl-key"), std::string::npos);

    // The same key arrives by the other route, in an error line on standard output, and must be
    // masked both in the result and in the message stored on the task.
    Runner error_line;
    error_line.configure("deepl_mode", "free");
    error_line.configure("deepl_free_api_key", "secret-deepl-key");
    ASSERT_ERROR(error_line.run(lines({ R"({"type":"error","error":"bad key secret-deepl-key"})" })), "bad key ***");
    EXPECT_EQ(error_line.task().error_message, "bad key ***");
}

TEST(PipelineRunner, MissingScriptFailsBeforeAnythingStarts)
{
    Runner runner;
    // The path is resolved while the script is still there, so that the expected message can name
    // it after the move.
    fs::path const script = resolve_python_resource("scripts/run_pipeline.py");
    fs::rename(script, script.string() + ".away");
    auto const result = runner.run({});
    // The script goes back before the check, because a failing ASSERT leaves the test at once and
    // later tests need the file.
    fs::rename(script.string() + ".away", script);
    ASSERT_ERROR(result, "Pipeline script not found: " + script.string());
    EXPECT_FALSE(runner.registered());
}

TEST(PipelineRunner, UserPauseKillsThePipelineAndEndsWithTheSentinel)
{
    Runner runner;
    auto running = runner.start({ { "steps",
        { { { "pid", "pid.txt" } }, { { "out", R"({"type":"progress","stage":"ocr","progress":10})" } },
            { { "wait_for", "never" } } } } });
    // The pid file is written before the progress line is printed, so once the status is Ocr the
    // process is known to be running and its pid can be read later.
    ASSERT_TRUE(eventually([&] { return runner.task().status == TaskStatus::Ocr; }));
    {
        // The pause is stored and its markers written before the kill, so the run finds the task
        // already paused when its process dies. The block releases the database lock, which the
        // run needs to finish, before the test waits for it.
        auto db = runner.state.db->lock();
        ASSERT_OK(db);
        auto stage = pause_task(*db.value(), runner.id);
        ASSERT_OK(stage);
        ASSERT_OK(write_pause_markers(runner.work_dir, stage.value()));
    }
    EXPECT_TRUE(kill_pipeline_process(*runner.state.processes, runner.id));

    // A pause by the user ends the run with a fixed error text, so the caller can tell it from a
    // real failure. A pause reported by the pipeline itself ends in success instead.
    ASSERT_ERROR(running.get(), std::string(pipeline_paused_sentinel));
    EXPECT_TRUE(process_gone(read_file(runner.work_dir / "pid.txt")));
    EXPECT_FALSE(runner.registered());
    EXPECT_EQ(runner.task().status, TaskStatus::Paused);
    // The run has removed its slot by now, so a second kill finds nothing to stop.
    EXPECT_FALSE(kill_pipeline_process(*runner.state.processes, runner.id));
}

TEST(PipelineRunner, PauseFoundAtTheNextLineStopsThePipeline)
{
    Runner runner;
    auto running = runner.start({ { "steps",
        { { { "pid", "pid.txt" } }, { { "out", R"({"type":"progress","stage":"ocr","progress":10})" } },
            { { "wait_for", "go" } }, { { "out", R"({"type":"progress","stage":"mask","progress":40})" } },
            { { "wait_for", "never" } } } } });
    ASSERT_TRUE(eventually([&] { return runner.task().status == TaskStatus::Ocr; }));
    {
        // The pause is stored but its kill is never made.
        auto db = runner.state.db->lock();
        ASSERT_OK(db);
        ASSERT_OK(mark_task_paused(*db.value(), runner.id, "ocr"));
    }
    // Lets the script print its next line. This must come after the pause is stored, or the mask
    // line would be applied as normal progress.
    write_file(runner.work_dir / "go", "");

    ASSERT_ERROR(running.get(), std::string(pipeline_paused_sentinel));
    EXPECT_TRUE(process_gone(read_file(runner.work_dir / "pid.txt")));
    auto const task = runner.task();
    EXPECT_EQ(task.status, TaskStatus::Paused);
    // Still "ocr": the mask line only made the runner notice the pause, and its own stage and
    // progress were not stored. The script would otherwise wait on, so the process has to be
    // stopped by the runner.
    EXPECT_EQ(task.stage_message, "ocr");
    EXPECT_FALSE(runner.registered());
}

TEST(PipelineRunner, ARunKilledByAPauseNeverFailsTheResumedTask)
{
    Runner runner;
    auto running = runner.start({ { "steps",
        { { { "out", R"({"type":"progress","stage":"ocr","progress":10})" } }, { { "wait_for", "never" } } } } });
    ASSERT_TRUE(eventually([&] { return runner.task().status == TaskStatus::Ocr; }));
    {
        // Paused, resumed and claimed again before the old run has noticed anything.
        auto db = runner.state.db->lock();
        ASSERT_OK(db);
        // Puts the task back to what a fresh claim looks like. The old run can no longer learn of
        // the pause from the task, so only the kill recorded for its own process can tell it to
        // end with the sentinel and not with a failure for signal 9.
        ASSERT_OK(set_task_progress(*db.value(), runner.id, TaskStatus::Running, 0, "Queued"));
    }
    EXPECT_TRUE(kill_pipeline_process(*runner.state.processes, runner.id));
    ASSERT_ERROR(running.get(), std::string(pipeline_paused_sentinel));
}

TEST(PipelineSlot, AKillBeforeTheProcessIsStoredStillStopsIt)
{
    auto registry = std::make_shared<ProcessRegistry>();
    ChildCommand sleeper;
    sleeper.program = "/usr/bin/python3";
    // Sleeps longer than the 10 seconds waited below, so the process can only end in time by being
    // killed.
    sleeper.arguments = { "-c", "import time; time.sleep(30)" };

    // Covers two ways for a slot to be stopped before it holds a process: a kill that finds it
    // empty, and a newer run of the same task that takes its place in the registry.
    for (bool const newer_run : { false, true }) {
        auto child = ChildProcess::spawn(sleeper);
        ASSERT_OK(child);
        auto process = std::make_shared<ChildProcess>(child.release_value());
        std::optional<PipelineSlot> older;
        older.emplace(registry, "task");
        std::optional<PipelineSlot> newer;
        if (newer_run)
            newer.emplace(registry, "task"); // a second run of the task registers before the first stores
        else
            EXPECT_FALSE(kill_pipeline_process(*registry, "task")); // the pause finds an empty slot

        // The earlier stop is acted on here: the slot kills the process as it is handed over, so
        // no process started too late is left running.
        older->adopt(process);
        EXPECT_TRUE(older->killed());
        auto status = process->wait_for(std::chrono::seconds(10));
        ASSERT_OK(status);
        ASSERT_TRUE(status.value());
        EXPECT_EQ(status.value()->text(), "signal: 9");

        // Ending the older run leaves the newer run's registration alone.
        older.reset();
        // Declared after the newer slot, so at the end of each pass this lock is released before
        // that slot is destroyed and has to take its entry out of the registry.
        auto slots = registry->slots.lock();
        ASSERT_OK(slots);
        EXPECT_EQ(slots.value()->contains("task"), newer_run);
    }
}

TEST(ProgressEvent, ReadsDeclaredKeysOnly)
{
    // An unknown key is ignored whatever its value, and null for an optional path reads as absent.
    auto event = read_progress_event(
        R"({"type":"completed","inpainted_path":"a.png","project_json_path":null,"unknown":{"x":[1]}})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->type, "completed");
    EXPECT_EQ(event->inpainted_path, "a.png");
    EXPECT_FALSE(event->project_json_path);
    // A declared key with a value of the wrong type rejects the whole line, even if the type
    // itself is valid, as in the error line below.
    EXPECT_FALSE(read_progress_event(R"({"type":7})"));
    EXPECT_FALSE(read_progress_event(R"({"type":"error","error":false})"));
}
