#include "command_fixture.h"
#include "engine/process_registry.h"
#include "platform/process/child_process.h"
#include "support/result_assertions.h"
#include "support/temp_dir.h"

#include <fmt/format.h>

namespace qv::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class TaskActions : public CommandTest {
protected:
    static fs::path folder(TranslationTask const& task) { return task.work_dir; }
    json id_of(TranslationTask const& task) { return {{"taskId", task.id}}; }
};

TEST_F(TaskActions, LookupsAnswerNullOrNewestFirst)
{
    EXPECT_TRUE(ok("get_translation_task", {{"taskId", "nope"}}).is_null());
    auto first = insert_task("1.png");
    auto second = insert_task("2.png");
    EXPECT_EQ(ok("get_translation_task", id_of(first))["fileName"], "1.png");
    auto all = ok("list_translation_tasks", {{"limit", nullptr}});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["id"], second.id);
    EXPECT_EQ(ok("list_translation_tasks", {{"limit", 0}}), json::array());
    EXPECT_EQ(ok("list_translation_tasks", {{"limit", -1}}).size(), 2u);
    EXPECT_EQ(ok("list_translation_tasks", {{"limit", 1}}).size(), 1u);
}

TEST_F(TaskActions, ListsFiftyWhenNoLimitIsGiven)
{
    for (int i = 0; i < 51; ++i)
        insert_task();
    EXPECT_EQ(ok("list_translation_tasks").size(), 50u);
}

TEST_F(TaskActions, PauseStoresTheResumeStageAndWritesBothMarkers)
{
    struct Case {
        TaskStatus status;
        std::string stage;
    } const cases[] = {
        {TaskStatus::Queued, "ocr"}, {TaskStatus::Pending, "ocr"}, {TaskStatus::Running, "ocr"}, {TaskStatus::Ocr, "ocr"},
        {TaskStatus::Mask, "mask"}, {TaskStatus::Inpaint, "mask"}, {TaskStatus::Translate, "translate"},
        {TaskStatus::Layout, "layout"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(task_status_word(c.status)));
        auto task = insert_task();
        if (c.status != TaskStatus::Queued)
            set_status(task.id, c.status);
        EXPECT_TRUE(ok("pause_translation_task", id_of(task)).is_null());
        auto paused = stored_task(task.id);
        EXPECT_EQ(paused.status, TaskStatus::Paused);
        EXPECT_EQ(paused.stage_message, c.stage);
        EXPECT_EQ(read_file(folder(task) / ".resume_from"), c.stage);
        EXPECT_EQ(read_file(folder(task) / ".paused"), "");
    }
}

TEST_F(TaskActions, PausingAPausedTaskRewritesItsMarkersOnly)
{
    auto task = insert_task();
    set_status(task.id, TaskStatus::Translate);
    ok("pause_translation_task", id_of(task));
    fs::remove(folder(task) / ".paused");
    write_file(folder(task) / ".resume_from", "stale");
    auto before = stored_task(task.id);
    ok("pause_translation_task", id_of(task));
    EXPECT_EQ(stored_task(task.id), before);
    EXPECT_EQ(read_file(folder(task) / ".resume_from"), "translate");
    EXPECT_TRUE(fs::exists(folder(task) / ".paused"));
}

TEST_F(TaskActions, SingleActionsRefuseWithTheStoreTexts)
{
    auto completed = insert_task();
    set_status(completed.id, TaskStatus::Completed);
    auto running = insert_task();
    set_status(running.id, TaskStatus::Inpaint);
    auto queued = insert_task();
    struct Case {
        std::string command;
        std::string id;
        std::string error;
    } const cases[] = {
        {"pause_translation_task", "ghost", "Task not found: ghost"},
        {"resume_translation_task", "ghost", "Task not found: ghost"},
        {"retry_translation_task", "ghost", "Task not found: ghost"},
        {"delete_translation_task", "ghost", "Task not found: ghost"},
        {"pause_translation_task", completed.id, "只能暂停排队中或执行中的任务"},
        {"resume_translation_task", queued.id, "只能继续已暂停的任务"},
        {"retry_translation_task", running.id, "只能重试失败的任务"},
        {"delete_translation_task", running.id, "执行中的任务无法删除，请先暂停"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.command + " " + c.id);
        EXPECT_EQ(fails(c.command, {{"taskId", c.id}}), c.error);
    }
    // A refused action runs no pass: the queued task is still waiting although slots are free.
    EXPECT_EQ(stored_task(queued.id).status, TaskStatus::Queued);
    EXPECT_FALSE(fs::exists(folder(completed) / ".paused"));
}

TEST_F(TaskActions, AMarkerFailureKeepsThePauseButStopsNothing)
{
    hold_the_only_slot();
    auto task = insert_task();
    set_status(task.id, TaskStatus::Translate);
    auto process = std::make_shared<ChildProcess>(ChildProcess::spawn(ChildCommand {"/bin/sleep", {"30"}}).release_value());
    auto slot = register_pipeline_process(*state().processes, task.id);
    {
        auto held = slot->process.lock();
        ASSERT_TRUE(held.ok());
        *held.value() = process;
    }
    auto waiting = insert_task();
    set_max_concurrent_tasks(2);
    fs::remove_all(folder(task));

    EXPECT_EQ(fails("pause_translation_task", id_of(task)), "No such file or directory (os error 2)");
    EXPECT_EQ(stored_task(task.id).status, TaskStatus::Paused);
    EXPECT_EQ(stored_task(task.id).stage_message, "translate");
    // The pipeline runs on and the failed command ran no pass, so the raised limit claimed nothing.
    EXPECT_FALSE(process->wait_for(std::chrono::milliseconds(0)).value().has_value());
    EXPECT_EQ(stored_task(waiting.id).status, TaskStatus::Queued);

    // In bulk such a task is skipped and not counted.
    set_status(task.id, TaskStatus::Translate);
    EXPECT_EQ(ok("pause_translation_tasks", {{"statusFilter", "running"}}), 1);
    EXPECT_FALSE(process->wait_for(std::chrono::milliseconds(0)).value().has_value());
    EXPECT_TRUE(process->kill().ok());
}

TEST_F(TaskActions, ResumeRequeuesAndKeepsTheResumeStage)
{
    hold_the_only_slot();
    auto task = insert_task();
    set_status(task.id, TaskStatus::Mask);
    ok("pause_translation_task", id_of(task));
    ok("resume_translation_task", id_of(task));
    auto resumed = stored_task(task.id);
    EXPECT_EQ(resumed.status, TaskStatus::Queued);
    EXPECT_EQ(resumed.stage_message, "mask");
    EXPECT_EQ(resumed.progress, 10);
    EXPECT_FALSE(fs::exists(folder(task) / ".paused"));
    EXPECT_EQ(read_file(folder(task) / ".resume_from"), "mask");
}

TEST_F(TaskActions, RetryClearsStageOutputsButKeepsTheSource)
{
    hold_the_only_slot();
    auto task = insert_task();
    set_status(task.id, TaskStatus::Failed);
    for (auto const* name : {"ocr.json", "ocr_debug.png", "mask.png", "inpainted.png", "translations.json", "project.json",
             "cover.png", ".paused", ".resume_from"})
        write_file(folder(task) / name, "x");
    write_file(folder(task) / "task.meta.json", "{}");
    ok("retry_translation_task", id_of(task));
    auto retried = stored_task(task.id);
    EXPECT_EQ(retried.status, TaskStatus::Queued);
    EXPECT_EQ(retried.progress, 0);
    EXPECT_FALSE(retried.error_message.has_value());
    std::vector<std::string> left;
    for (auto const& entry : fs::directory_iterator(folder(task)))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> {"source.png", "task.meta.json"}));
}

TEST_F(TaskActions, ActionsThatFreeASlotGiveItToTheNextTask)
{
    auto blocker = hold_the_only_slot();
    auto waiting = insert_task();
    ok("pause_translation_task", id_of(blocker));
    // The pass claimed the waiting task; its worker may already have failed it for want of services.
    EXPECT_NE(stored_task(waiting.id).status, TaskStatus::Queued);
}

TEST_F(TaskActions, DeleteKeepsTheFolderAndDetachesTheProject)
{
    auto task = insert_task();
    auto project = insert_project(task);
    set_status(task.id, TaskStatus::Paused);
    ok("delete_translation_task", id_of(task));
    EXPECT_FALSE(task_exists(task.id));
    EXPECT_TRUE(fs::exists(folder(task) / "source.png"));
    EXPECT_TRUE(ok("get_project", {{"projectId", project.id}})["taskId"].is_null());
}

TEST_F(TaskActions, BulkActionsCountWhatTheFilterSelects)
{
    hold_the_only_slot();
    auto queued = insert_task();
    auto pending = insert_task();
    set_status(pending.id, TaskStatus::Pending);
    auto failed = insert_task();
    set_status(failed.id, TaskStatus::Failed);
    auto completed = insert_task();
    set_status(completed.id, TaskStatus::Completed);

    EXPECT_EQ(ok("pause_translation_tasks", {{"statusFilter", "completed"}}), 0);
    EXPECT_EQ(ok("pause_translation_tasks", {{"statusFilter", "queued"}}), 2);
    EXPECT_EQ(stored_task(queued.id).status, TaskStatus::Paused);
    EXPECT_EQ(stored_task(pending.id).status, TaskStatus::Paused);
    EXPECT_EQ(ok("resume_translation_tasks", {{"statusFilter", nullptr}}), 2);
    EXPECT_EQ(ok("retry_translation_tasks", {{"statusFilter", "Failed"}}), 1);
    EXPECT_EQ(stored_task(failed.id).status, TaskStatus::Queued);
}

TEST_F(TaskActions, ABulkActionTheStoreGivesUpMidwayChangesEveryOtherTaskOnce)
{
    // The middle task's change makes SQLite give up the whole batch; the tasks after it must still
    // be retried once, folder work included, as when each change commits by itself.
    hold_the_only_slot();
    std::vector<TranslationTask> tasks;
    for (int i = 0; i < 3; ++i) {
        tasks.push_back(insert_task());
        set_status(tasks.back().id, TaskStatus::Failed);
        write_file(folder(tasks.back()) / "mask.png", "x");
    }
    {
        auto db = state().db->lock();
        ASSERT_OK(db);
        ASSERT_OK(db.value()->execute(fmt::format("CREATE TRIGGER refuse BEFORE UPDATE ON translation_tasks "
                                                  "WHEN old.id = '{}' BEGIN SELECT RAISE(ROLLBACK, 'refused'); END",
            tasks[1].id)));
    }
    EXPECT_EQ(ok("retry_translation_tasks"), 2);
    for (auto const i : {0, 2}) {
        EXPECT_EQ(stored_task(tasks[i].id).status, TaskStatus::Queued);
        EXPECT_FALSE(fs::exists(folder(tasks[i]) / "mask.png"));
    }
    EXPECT_EQ(stored_task(tasks[1].id).status, TaskStatus::Failed);
}

TEST_F(TaskActions, BulkActionsRunAPassEvenWhenNothingWasSelected)
{
    hold_the_only_slot();
    auto waiting = insert_task();
    set_max_concurrent_tasks(2);
    EXPECT_EQ(ok("pause_translation_tasks", {{"statusFilter", "completed"}}), 0);
    EXPECT_NE(stored_task(waiting.id).status, TaskStatus::Queued);
}

TEST_F(TaskActions, ClearDeletesEveryTaskThatIsNotActive)
{
    auto running = hold_the_only_slot();
    auto failed = insert_task();
    set_status(failed.id, TaskStatus::Failed);
    auto paused = insert_task();
    set_status(paused.id, TaskStatus::Paused);
    EXPECT_EQ(ok("clear_translation_tasks", {{"statusFilter", "running"}}), 0);
    EXPECT_EQ(ok("clear_translation_tasks", {{"statusFilter", "failed"}}), 1);
    EXPECT_EQ(ok("clear_translation_tasks"), 1);
    EXPECT_TRUE(task_exists(running.id));
    EXPECT_FALSE(task_exists(paused.id));
    EXPECT_TRUE(fs::exists(folder(paused)));
}

TEST_F(TaskActions, ABrokenDatabaseLockFailsEveryCommandThatUsesTheStore)
{
    auto task = insert_task();
    auto project = insert_project(task);
    state().db->mark_poisoned();
    json const by_task = id_of(task);
    json const by_project = {{"projectId", project.id}};
    json const settings = {{"config", {{"maxConcurrentTasks", 2}, {"deeplMode", "off"}, {"deeplFreeApiKey", ""},
                                          {"deeplProApiKey", ""}, {"googleTranslateEnabled", false},
                                          {"googleTranslateApiKey", ""}, {"inpaintModel", "lama"}}}};
    json const new_task = {{"request", {{"fileName", "p.png"}, {"sourceLang", "ja"}, {"targetLang", "en"},
                                           {"imageBytes", json::array()}}}};
    std::pair<char const*, json> const calls[] = {
        {"get_translation_task", by_task}, {"pause_translation_task", by_task}, {"resume_translation_task", by_task},
        {"retry_translation_task", by_task}, {"delete_translation_task", by_task}, {"read_task_project", by_task},
        {"get_project_for_task", by_task}, {"list_translation_tasks", json::object()},
        {"pause_translation_tasks", json::object()}, {"resume_translation_tasks", json::object()},
        {"retry_translation_tasks", json::object()}, {"clear_translation_tasks", json::object()},
        {"get_project", by_project}, {"read_project", by_project}, {"delete_project", by_project},
        {"save_project", {{"projectId", project.id}, {"projectJson", "{}"}}}, {"list_projects", json::object()},
        {"get_app_config", json::object()}, {"set_app_config", settings}, {"create_translation_task", new_task},
    };
    for (auto const& [command, arguments] : calls)
        EXPECT_EQ(fails(command, arguments), "poisoned lock: another task failed inside") << command;
    EXPECT_TRUE(fs::exists(folder(task) / "source.png"));
}

} // namespace
} // namespace qv::testing
