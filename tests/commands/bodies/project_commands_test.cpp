#include <future>
#include <thread>

#include "command_fixture.h"
#include "commands/dispatcher.h"
#include "db/task_transitions.h"
#include "engine/process_registry.h"
#include "platform/process/child_process.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class Projects : public CommandTest {
protected:
    // A completed task whose work folder holds the pipeline's document and no cover yet.
    TranslationTask completed_task(std::string const& document = R"({"version":1,"fileName":"page.png"})")
    {
        auto task = insert_task("page.png");
        write_file(fs::path(task.work_dir) / "project.json", document);
        set_status(task.id, TaskStatus::Completed);
        return stored_task(task.id);
    }

    static int renders(TranslationTask const& task)
    {
        auto const log = fs::path(task.work_dir) / "renders.log";
        if (!fs::exists(log))
            return 0;
        auto text = read_file(log);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }

    void set_output_path(std::string const& id, fs::path const& path)
    {
        auto db = state().db->lock();
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(set_task_output_path(*db.value(), id, path.string()).ok());
    }

    json save(std::string const& id, std::string const& document, json cover = nullptr)
    {
        json arguments = {{"projectId", id}, {"projectJson", document}};
        if (!cover.is_null())
            arguments["coverPngBytes"] = std::move(cover);
        return ok("save_project", arguments);
    }

    // A lookup sent as the page sends it, answered on the command pool.
    std::future<CommandReply> send_lookup(std::string const& task_id)
    {
        auto answer = std::make_shared<std::promise<CommandReply>>();
        auto reply = answer->get_future();
        dispatch_command(CommandCall {"get_project_for_task", json {{"taskId", task_id}},
                             [answer](CommandReply sent) { answer->set_value(std::move(sent)); }},
            host);
        return reply;
    }

    static void wait_for_render(TranslationTask const& task)
    {
        fs::path const started = fs::path(task.work_dir) / "render.started";
        for (int i = 0; i < 500 && !fs::exists(started); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(fs::exists(started));
    }

    TempDir outside;
};

TEST_F(Projects, ATaskGetsAProjectOnlyOnceItIsCompleted)
{
    EXPECT_TRUE(ok("get_project_for_task", {{"taskId", "ghost"}}).is_null());
    for (auto status : {TaskStatus::Running, TaskStatus::Failed, TaskStatus::Paused, TaskStatus::Queued}) {
        auto task = insert_task();
        write_file(fs::path(task.work_dir) / "project.json", "{}");
        if (status != TaskStatus::Queued)
            set_status(task.id, status);
        EXPECT_TRUE(ok("get_project_for_task", {{"taskId", task.id}}).is_null());
        EXPECT_FALSE(fs::exists(fs::path(task.work_dir) / "cover.png"));
    }
    EXPECT_EQ(ok("list_projects"), json::array());
}

TEST_F(Projects, TheFirstLookupRendersTheCoverAndLaterOnesReuseTheProject)
{
    auto task = completed_task();
    auto project = ok("get_project_for_task", {{"taskId", task.id}});
    auto const cover = (fs::path(task.work_dir) / "cover.png").string();
    EXPECT_EQ(project["taskId"], task.id);
    EXPECT_EQ(project["name"], "page.png");
    EXPECT_EQ(project["fileName"], "page.png");
    EXPECT_EQ(project["sourceImagePath"], cover);
    EXPECT_EQ(project["projectJsonPath"], *task.project_json_path);
    EXPECT_EQ(project["workDir"], task.work_dir);
    EXPECT_EQ(project["sourceLang"], "ja");
    EXPECT_EQ(renders(task), 1);
    EXPECT_EQ(ok("get_project_for_task", {{"taskId", task.id}})["id"], project["id"]);
    EXPECT_EQ(ok("get_project", {{"projectId", project["id"]}})["sourceImagePath"], cover);
    EXPECT_EQ(renders(task), 1);
}

TEST_F(Projects, AFailedCoverRenderCreatesNoProject)
{
    auto task = completed_task(R"({"exportError":"render failed on purpose\n"})");
    EXPECT_EQ(fails("get_project_for_task", {{"taskId", task.id}}), "render failed on purpose\n");
    EXPECT_EQ(ok("list_projects"), json::array());
}

TEST_F(Projects, ASlowCoverRenderBlocksNoOtherCommand)
{
    auto slow = completed_task(R"({"holdExport":true})");
    auto other = insert_task("other.png");
    fs::path const folder(slow.work_dir);
    auto const sent = std::chrono::steady_clock::now();
    auto lookup = send_lookup(slow.id);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5)) << "the lookup held the command thread";
    wait_for_render(slow);

    // While the render waits, other commands read and write the store.
    std::promise<CommandReply> read;
    dispatch_command(CommandCall {"get_translation_task", json {{"taskId", other.id}},
                         [&read](CommandReply reply) { read.set_value(std::move(reply)); }},
        host);
    auto const other_answer = read.get_future().get();
    EXPECT_EQ(other_answer.kind, CommandReply::Kind::Resolve);
    EXPECT_EQ(lookup.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the render ended early";

    write_file(folder / "render.release", "");
    ASSERT_EQ(lookup.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto const reply = lookup.get();
    ASSERT_EQ(reply.kind, CommandReply::Kind::Resolve) << reply.json();
    auto const project = json::parse(reply.json());
    EXPECT_EQ(project["taskId"], slow.id);
    EXPECT_EQ(ok("get_project_for_task", {{"taskId", slow.id}})["id"], project["id"]);
    EXPECT_EQ(renders(slow), 1);
}

TEST_F(Projects, LookupsDuringARenderShareItsProjectAndADeletedTaskGetsNone)
{
    auto slow = completed_task(R"({"holdExport":true})");
    auto first = send_lookup(slow.id);
    auto second = send_lookup(slow.id);
    wait_for_render(slow);
    write_file(fs::path(slow.work_dir) / "render.release", "");
    std::string project_id;
    for (auto* reply : {&first, &second}) {
        ASSERT_EQ(reply->wait_for(std::chrono::seconds(30)), std::future_status::ready);
        auto const answer = reply->get();
        ASSERT_EQ(answer.kind, CommandReply::Kind::Resolve) << answer.json();
        auto const id = json::parse(answer.json())["id"].get<std::string>();
        EXPECT_EQ(project_id.empty() ? (project_id = id) : project_id, id);
    }
    EXPECT_EQ(renders(slow), 1);

    // The task goes while its cover renders: no project for it, and the next lookup is not held up.
    auto doomed = completed_task(R"({"holdExport":true})");
    auto orphan = send_lookup(doomed.id);
    wait_for_render(doomed);
    ok("delete_translation_task", {{"taskId", doomed.id}});
    write_file(fs::path(doomed.work_dir) / "render.release", "");
    ASSERT_EQ(orphan.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(orphan.get().kind, CommandReply::Kind::Reject);
    EXPECT_EQ(ok("list_projects").size(), 1u);
    EXPECT_FALSE(ok("get_project_for_task", {{"taskId", completed_task().id}}).is_null());
}

TEST_F(Projects, DocumentsAreReadAsText)
{
    auto task = completed_task(R"({"fileName":"页.png"})");
    auto project = ok("get_project_for_task", {{"taskId", task.id}});
    EXPECT_EQ(ok("read_project", {{"projectId", project["id"]}}), R"({"fileName":"页.png"})");
    EXPECT_EQ(ok("read_task_project", {{"taskId", task.id}}), R"({"fileName":"页.png"})");

    write_file(*task.project_json_path, "\xff\xfe");
    EXPECT_EQ(fails("read_project", {{"projectId", project["id"]}}), "stream did not contain valid UTF-8");
    fs::remove(*task.project_json_path);
    EXPECT_EQ(fails("read_project", {{"projectId", project["id"]}}), "No such file or directory (os error 2)");
    EXPECT_EQ(fails("read_project", {{"projectId", "ghost"}}), "Project not found: ghost");
    EXPECT_EQ(fails("read_task_project", {{"taskId", "ghost"}}), "Task not found: ghost");
    EXPECT_EQ(fails("read_task_project", {{"taskId", insert_task().id}}), "Project file is not ready yet");
}

TEST_F(Projects, SavingWithTheEditorsPngWritesItWithoutRendering)
{
    auto task = completed_task();
    auto project = ok("get_project_for_task", {{"taskId", task.id}});
    auto saved = save(project["id"], R"({"edited":true})", json_bytes("editor-png"));
    EXPECT_EQ(read_file(*task.project_json_path), R"({"edited":true})");
    EXPECT_EQ(read_file(fs::path(task.work_dir) / "cover.png"), "editor-png");
    EXPECT_EQ(renders(task), 1);
    EXPECT_EQ(saved["sourceImagePath"], project["sourceImagePath"]);
    EXPECT_GE(saved["updatedAt"].get<std::string>(), project["updatedAt"].get<std::string>());
}

TEST_F(Projects, AFullDiskLeavesTheSavedDocumentWhole)
{
    auto task = completed_task();
    auto project = ok("get_project_for_task", {{"taskId", task.id}});
    std::string const before = read_file(*task.project_json_path);
    {
        FileSizeLimit const full_disk(1 << 20);
        EXPECT_EQ(fails("save_project", {{"projectId", project["id"]}, {"projectJson", std::string(2 << 20, ' ') + "{}"}}),
            "File too large (os error 27)");
    }
    EXPECT_EQ(read_file(*task.project_json_path), before);
}

TEST_F(Projects, SavingWithoutPngRendersTheCoverFromTheNewDocument)
{
    auto task = completed_task();
    auto project = ok("get_project_for_task", {{"taskId", task.id}});
    save(project["id"], "{}", json::array());
    EXPECT_EQ(renders(task), 2);
    save(project["id"], "{}");
    EXPECT_EQ(renders(task), 3);
    EXPECT_EQ(read_file(fs::path(task.work_dir) / "cover.png"), "RENDERED ");
}

TEST_F(Projects, SavingCopiesTheCoverOverTheExportedFileWhileItExists)
{
    auto task = completed_task();
    auto project = ok("get_project_for_task", {{"taskId", task.id}});
    auto const exported = outside / "page_translated.jpg";
    write_file(exported, "old export");
    set_output_path(task.id, exported);
    save(project["id"], "{}", json_bytes("new cover"));
    EXPECT_EQ(read_file(exported), "new cover");

    fs::remove(exported);
    save(project["id"], "{}", json_bytes("newer cover"));
    EXPECT_FALSE(fs::exists(exported));
}

TEST_F(Projects, ACoverFailureStillSavesTheDocument)
{
    auto task = completed_task();
    auto project = ok("get_project_for_task", {{"taskId", task.id}});
    auto saved = save(project["id"], R"({"exportError":"render failed on purpose"})");
    EXPECT_EQ(read_file(*task.project_json_path), R"({"exportError":"render failed on purpose"})");
    EXPECT_EQ(saved["sourceImagePath"], project["sourceImagePath"]);

    // A project without a cover yet gets the work folder's cover path all the same.
    auto bare = insert_task();
    auto bare_project = insert_project(bare);
    {
        auto db = state().db->lock();
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE((*db.value()).execute("UPDATE projects SET source_image_path = NULL").ok());
    }
    auto bare_saved = save(bare_project.id, R"({"exportError":"render failed on purpose"})");
    EXPECT_EQ(bare_saved["sourceImagePath"], (fs::path(bare.work_dir) / "cover.png").string());
}

TEST_F(Projects, SavingMovesTheProjectToTheFrontAndWorksWithoutItsTask)
{
    auto first = insert_task("first.png");
    auto first_project = insert_project(first);
    auto second = insert_task("second.png");
    insert_project(second);
    EXPECT_EQ(ok("list_projects")[0]["name"], "second.png");
    ok("delete_translation_task", {{"taskId", first.id}});
    save(first_project.id, "{}", json_bytes("png"));
    auto listed = ok("list_projects", {{"limit", 5}});
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["id"], first_project.id);
    EXPECT_TRUE(listed[0]["taskId"].is_null());
    EXPECT_EQ(ok("list_projects", {{"limit", 1}}).size(), 1u);
    EXPECT_EQ(fails("save_project", {{"projectId", "ghost"}, {"projectJson", "{}"}}), "Project not found: ghost");
}

TEST_F(Projects, DeletingTheProjectOfARunningTaskStopsItsPipelineFirst)
{
    auto task = insert_task();
    auto project = insert_project(task);
    set_status(task.id, TaskStatus::Inpaint);
    ChildCommand command {"/bin/sleep", {"30"}};
    auto child = ChildProcess::spawn(command);
    ASSERT_TRUE(child.ok()) << child.error();
    auto process = std::make_shared<ChildProcess>(child.release_value());
    auto slot = register_pipeline_process(*state().processes, task.id);
    {
        auto held = slot->process.lock();
        ASSERT_TRUE(held.ok());
        *held.value() = process;
    }

    EXPECT_TRUE(ok("delete_project", {{"projectId", project.id}}).is_null());
    auto ended = process->wait_for(std::chrono::seconds(5));
    ASSERT_TRUE(ended.ok() && ended.value().has_value());
    EXPECT_EQ(ended.value()->signal(), 9);
    EXPECT_FALSE(task_exists(task.id));
    EXPECT_FALSE(fs::exists(task.work_dir));
    EXPECT_TRUE(ok("get_project", {{"projectId", project.id}}).is_null());
    EXPECT_EQ(fails("delete_project", {{"projectId", project.id}}), "Project not found: " + project.id);
}

TEST_F(Projects, DeleteRefusesToRemoveAFolderOutsideTheTasksFolder)
{
    auto task = insert_task();
    auto project = insert_project(task);
    {
        auto db = state().db->lock();
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE((*db.value()).execute("UPDATE projects SET work_dir = '" + outside.path().string() + "'").ok());
    }
    EXPECT_EQ(fails("delete_project", {{"projectId", project.id}}), "Refusing to delete work directory outside app data");
    EXPECT_TRUE(fs::exists(outside.path()));
    EXPECT_FALSE(task_exists(task.id));
}

} // namespace
} // namespace qv::testing
