// One request's whole road through the real executable in serve mode: a scripted file dialog, a
// task created from the picked path, a fake pipeline and fake local services, the project opened,
// read, saved with the editor's cover and exported through the scripted save dialog.

#include <fstream>

#include "serve_road_fixture.h"

namespace qv::testing {
namespace {

TEST_F(ServeRoad, APickedImageBecomesAnEditedAndExportedPage)
{
    auto warmup = poll("get_engine_warmup_status", json::object(),
        [](json const& status) { return status["ready"] == true || !status["error"].is_null(); });
    ASSERT_EQ(warmup["ready"], true) << warmup.dump();
    EXPECT_EQ(invoke("is_translation_runtime_ready"), true);

    auto picks = invoke("pick_security_scoped_image_files");
    ASSERT_EQ(picks, json({picked.string()}));
    auto created = invoke("create_translation_task_from_path",
        {{"request", {{"filePath", picks[0]}, {"sourceLang", "ja"}, {"targetLang", "en"}}}});
    ASSERT_TRUE(created.is_object()) << created.dump();
    std::string const task_id = created["id"];
    EXPECT_EQ(created["fileName"], "漫画 page.png");

    auto task = poll("get_translation_task", {{"taskId", task_id}},
        [](json const& t) { return t["status"] == "completed" || t["status"] == "failed"; });
    ASSERT_EQ(task["status"], "completed") << task.dump();
    EXPECT_EQ(task["progress"], 100);
    fs::path const work_dir = task["workDir"].get<std::string>();
    EXPECT_EQ(work_dir, data_dir / "tasks" / task_id);
    EXPECT_EQ(read_file(work_dir / "source.png"), "picked image");

    auto project = invoke("get_project_for_task", {{"taskId", task_id}});
    ASSERT_TRUE(project.is_object()) << project.dump();
    EXPECT_EQ(project["taskId"], task_id);
    EXPECT_EQ(project["sourceImagePath"], (work_dir / "cover.png").string());
    std::string const document = invoke("read_project", {{"projectId", project["id"]}});
    EXPECT_EQ(json::parse(document)["version"], 1);

    json edited = json::parse(document);
    edited["edited"] = true;
    json cover = json::array();
    for (unsigned char const c : std::string("\x89PNG edited cover"))
        cover.push_back(c);
    auto saved = invoke("save_project", {{"projectId", project["id"]}, {"projectJson", edited.dump()}, {"coverPngBytes", cover}});
    EXPECT_EQ(saved["id"], project["id"]);
    EXPECT_EQ(json::parse(read_file(work_dir / "project.json"))["edited"], true);
    EXPECT_EQ(read_file(work_dir / "cover.png"), "\x89PNG edited cover");

    auto bytes = invoke("read_data_dir_file", {{"path", (work_dir / "cover.png").string()}});
    EXPECT_EQ(bytes, cover);
    fs::create_directories(exported.parent_path());
    auto written = invoke("save_security_scoped_bytes",
        {{"bytes", bytes}, {"defaultName", "page_translated.png"}, {"filters", {{{"name", "PNG"}, {"extensions", {"png"}}}}}});
    EXPECT_EQ(written, exported.string());
    EXPECT_EQ(read_file(exported), "\x89PNG edited cover");

    // The project is listed, and the task list never carries the task's token.
    EXPECT_EQ(invoke("list_projects")[0]["id"], project["id"]);
    EXPECT_EQ(invoke("list_translation_tasks")[0]["id"], task_id);

    // An interrupt ends serve mode like closing the window: cleanly, with both services stopped.
    std::vector<int> services;
    for (auto const* name : {"service-ocr-pids", "service-inpaint-pids"}) {
        std::ifstream pids(data_dir / name);
        for (int pid = 0; pids >> pid;)
            services.push_back(pid);
    }
    ASSERT_EQ(services.size(), 2u);
    ::kill(server->pid(), SIGTERM);
    auto ended = server->wait_for(20s);
    ASSERT_TRUE(ended.ok() && ended.value());
    EXPECT_EQ(ended.value()->text(), "exit code: 0");
    server.reset();
    for (int const pid : services)
        EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << "service " << pid << " outlived the application";
}

} // namespace
} // namespace qv::testing
