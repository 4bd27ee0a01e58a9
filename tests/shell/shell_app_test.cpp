#include <future>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "fake_front_end.h"
#include "platform/json/strict_json.h"
#include "shell/core/builtin_plugins.h"
#include "shell/core/scripted_dialogs.h"
#include "shell/core/scripted_opener.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

Result<std::string> echo_path(AppState&, std::string const& path) { return path; }

// Sends one message and waits for its reply, whichever thread gives it.
std::string send(ShellApp& app, std::string_view message, PageContext page = {"main", PageOrigin::Local})
{
    std::promise<std::string> reply;
    auto future = reply.get_future();
    app.handle_message(message, page, [&reply](std::string text) { reply.set_value(std::move(text)); });
    return future.get();
}

class ShellAppFixture : public ::testing::Test {
protected:
    ShellApp::Parts parts()
    {
        ShellApp::Parts parts;
        parts.plugins.push_back(make_dialog_plugin());
        parts.plugins.push_back(make_opener_plugin());
        parts.invoke = [this](CommandCall call, CommandHost& host) {
            if (call.name == "echo_path") {
                echo.invoke(call, host);
                return true;
            }
            return dispatch_command(std::move(call), host);
        };
        return parts;
    }

    CommandEntry echo = command<&echo_path>("echo_path", "path");
    testing::FakeFrontEnd front_end;
};

TEST_F(ShellAppFixture, MalformedMessagesGetAnErrorReply)
{
    ShellApp app(parts(), front_end);
    struct Case {
        std::string message;
        std::string reply;
    };
    Case const cases[] = {
        {"", R"({"err":"EOF while parsing a value at line 1 column 0"})"},
        {"{", R"({"err":"EOF while parsing an object at line 1 column 1"})"},
        {"[]", R"({"err":"a shell message is an object"})"},
        {R"({"args": {}})", R"({"err":"a shell message names a `cmd` or a `plugin`"})"},
        {R"({"cmd": 5})", R"({"err":"a shell message names a `cmd` or a `plugin`"})"},
        {R"({"plugin": null})", R"({"err":"`plugin` is not a string"})"},
        {R"({"cmd": "echo_path", "cmd": "x"})", R"({"err":"duplicate field `cmd` at line 1 column 22"})"},
        {R"({"cmd": "nope", "args": {}})", R"({"err":"Command nope not found"})"},
        {R"({"cmd": "echo_path", "rawArgs": "AAE="})", R"({"err":"invalid type: string \"AAE=\", expected a sequence"})"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(send(app, c.message), c.reply);
    }
    auto huge = R"({"cmd": "nope", "args": {"x": ")" + std::string(8 << 20, 'x') + "\"}}";
    EXPECT_EQ(send(app, huge), R"({"err":"Command nope not found"})");
}

TEST_F(ShellAppFixture, CommandsNeedTheRegisteredState)
{
    ShellApp app(parts(), front_end);
    EXPECT_EQ(send(app, R"({"cmd": "echo_path", "args": {"path": "/x"}})"),
        R"({"err":"state not managed for field `state` on command `echo_path`"})");
    ASSERT_TRUE(app.states().manage(std::make_shared<AppState>()));
    EXPECT_FALSE(app.states().manage(std::make_shared<AppState>()));
    EXPECT_EQ(send(app, R"({"cmd": "echo_path", "args": {"path": "/x"}})"), R"({"ok":"/x"})");
    EXPECT_EQ(send(app, R"({"cmd": "echo_path", "rawArgs": [1, 2]})"),
        R"({"err":"invalid args `path` for command `echo_path`: expected a value for key `path` but the call used a bytes payload"})");
}

TEST_F(ShellAppFixture, ShellOperationsAreGated)
{
    ShellApp app(parts(), front_end);
    EXPECT_EQ(send(app, R"({"plugin": "app.version"})"), R"({"ok":"1.4.1"})");
    EXPECT_EQ(send(app, R"({"plugin": "app.name"})"), R"({"ok":"岚舟图片翻译"})");
    EXPECT_EQ(send(app, R"({"plugin": "window.set_title", "args": {"title": "Quorvin"}})"), R"({"ok":null})");
    EXPECT_EQ(front_end.title, "Quorvin");
    EXPECT_EQ(send(app, R"({"plugin": "window.set_theme", "args": {"theme": "dark"}})"), R"({"ok":null})");
    EXPECT_EQ(front_end.window_theme, Theme::Dark);
    EXPECT_EQ(send(app, R"({"plugin": "app.set_app_theme", "args": {"theme": null}})"), R"({"ok":null})");
    EXPECT_FALSE(front_end.app_theme.has_value());
    EXPECT_EQ(send(app, R"({"plugin": "window.set_theme", "args": {"theme": "blue"}})"),
        R"({"err":"unknown theme `blue`"})");
    EXPECT_EQ(send(app, R"({"plugin": "window.set_title", "args": {}})"),
        R"({"err":"invalid args `title`: invalid type: unit value, expected a string"})");
    EXPECT_EQ(send(app, R"({"plugin": "dialog.message", "args": {"message": "hi", "kind": "error"}})"), R"({"ok":null})");
    EXPECT_EQ(front_end.scripted_dialogs.calls, 1);

    EXPECT_EQ(send(app, R"({"plugin": "opener.open_url", "args": {"url": "https://example.com"}})"), R"({"ok":null})");
    EXPECT_EQ(send(app, R"({"plugin": "opener.open_url", "args": {"url": "file:///etc/passwd"}})"),
        R"({"err":"Not allowed to open url file:///etc/passwd"})");
    EXPECT_EQ(front_end.recording_opener.opened, std::vector<std::string> {"https://example.com"});

    for (auto operation : {"window.close", "window.set_size", "opener.open_path", "fs.read_file", "nope"}) {
        SCOPED_TRACE(operation);
        EXPECT_EQ(send(app, std::string(R"({"plugin": ")") + operation + "\"}"),
            std::string(R"({"err":")") + operation + " not allowed on window `main`\"}");
    }
    EXPECT_EQ(send(app, R"({"plugin": "app.version"})", {"main", PageOrigin::Remote}),
        R"({"err":"app.version not allowed on window `main`"})");
}

TEST_F(ShellAppFixture, SetupHookAndWindowEvents)
{
    auto hook_parts = parts();
    std::vector<WindowEvent> events;
    hook_parts.setup = [](ShellApp& app) -> Result<void> {
        app.states().manage(std::make_shared<AppState>());
        return {};
    };
    hook_parts.window_listeners.push_back([&events](ShellApp&, WindowEvent event) { events.push_back(event); });
    ShellApp app(std::move(hook_parts), front_end);
    ASSERT_TRUE(front_end.run(app).ok());
    EXPECT_NE(app.app_state(), nullptr);
    app.emit_window_event(WindowEvent::CloseRequested);
    EXPECT_EQ(events, std::vector<WindowEvent> {WindowEvent::CloseRequested});

    ShellBuilder failing;
    failing.setup([](ShellApp&) -> Result<void> { return error("无法创建数据目录 /x: denied"); });
    auto result = failing.run({}, front_end);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "无法创建数据目录 /x: denied");
}

TEST_F(ShellAppFixture, CommandsRunInOrderOnOneThread)
{
    ShellApp app(parts(), front_end);
    app.states().manage(std::make_shared<AppState>());
    std::vector<std::future<std::string>> replies;
    std::vector<std::shared_ptr<std::promise<std::string>>> promises;
    for (int i = 0; i < 50; ++i) {
        auto promise = std::make_shared<std::promise<std::string>>();
        replies.push_back(promise->get_future());
        app.handle_message(R"({"cmd": "echo_path", "args": {"path": ")" + std::to_string(i) + "\"}}",
            {"main", PageOrigin::Local}, [promise](std::string text) { promise->set_value(std::move(text)); });
    }
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(replies[i].get(), R"({"ok":")" + std::to_string(i) + "\"}");
}

// The window prepares its scheme answers on a thread of its own: one at a time in the order asked, a
// refusal answered like a file, and quitting waits only for the answer under way.
TEST_F(ShellAppFixture, SchemeWorkRunsInOrderOffTheCallingThreadAndQuitsWithWorkPending)
{
    testing::TempDir dir;
    auto scheme_parts = parts();
    scheme_parts.context.asset_scope = AssetScope({dir.path()});
    testing::write_file(dir / "page.txt", "0123456789");
    auto app = std::make_unique<ShellApp>(std::move(scheme_parts), front_end);

    std::mutex lock;
    std::vector<SchemeResponse> answers;
    std::set<std::thread::id> threads;
    auto const file = (dir / "page.txt").string();
    auto const missing = (dir / "missing.txt").string();
    std::vector<AssetRequest> const requests = {{file, "bytes=2-4", "app://localhost"},
        {"/etc/passwd", std::nullopt, "app://localhost"}, {file, "bytes=20-", "app://localhost"},
        {missing, std::nullopt, "app://localhost"}};
    for (auto const& request : requests)
        app->run_scheme_work([&, request] {
            auto answer = app->serve_asset(request);
            std::lock_guard guard(lock);
            answers.push_back(std::move(answer));
            threads.insert(std::this_thread::get_id());
        });

    std::promise<void> started;
    std::promise<void> release;
    auto held = std::make_shared<int>(0);
    app->run_scheme_work([&started, gate = release.get_future().share()] {
        started.set_value();
        gate.wait();
    });
    app->run_scheme_work([held] { ADD_FAILURE() << "work waiting at quit ran"; });
    started.get_future().wait();
    auto quit = std::async(std::launch::async, [&app] { app.reset(); });
    EXPECT_EQ(quit.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    release.set_value();
    quit.get();
    EXPECT_EQ(held.use_count(), 1);

    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
    EXPECT_EQ(answers[0].status, 206);
    EXPECT_EQ(answers[0].body, "234");
    EXPECT_EQ(answers[1].status, 403);
    EXPECT_EQ(answers[1].body, "path not allowed");
    EXPECT_EQ(answers[2].status, 416);
    EXPECT_EQ(answers[3].status, 404);
}

TEST(PageScript, DefinesTheShellObjectWithTheAssetBase)
{
    testing::FakeFrontEnd front_end;
    ShellApp::Parts parts;
    parts.plugins.push_back(make_opener_plugin());
    ShellApp app(std::move(parts), front_end);
    auto script = app.page_script("send", "asset://localhost/");
    EXPECT_NE(script.find("window, '__QUORVIN_SHELL__'"), std::string::npos);
    EXPECT_NE(script.find("assetBase: \"asset://localhost/\""), std::string::npos);
    EXPECT_NE(script.find("opener.open_url"), std::string::npos);
    EXPECT_EQ(script.find("languages:"), std::string::npos);
    auto with_languages = app.page_script("send", "asset://localhost/", {"ru", "zh-TW"});
    EXPECT_NE(with_languages.find(R"(languages: Object.freeze(["ru","zh-TW"]),)"), std::string::npos);
}

TEST(ScriptedDialogFile, AnswersInTurnAndLogsEachCall)
{
    testing::TempDir temp;
    auto script = temp.path() / "dialogs.json";
    testing::write_file(script, R"({"openFiles": [["/a.png", "/b.png"], []], "pickFolder": [null, "/out"], "saveFile": ["/x.png"]})");
    ScriptedDialogs dialogs(script);
    EXPECT_EQ(dialogs.open_files({{"Images", {"png"}}}, FileSelection::Multiple).size(), 2u);
    EXPECT_TRUE(dialogs.open_files({}, FileSelection::Single).empty());
    EXPECT_TRUE(dialogs.open_files({}, FileSelection::Single).empty());
    EXPECT_FALSE(dialogs.pick_folder());
    EXPECT_EQ(dialogs.pick_folder(), std::filesystem::path("/out"));
    EXPECT_EQ(dialogs.save_file("a.png", {}), std::filesystem::path("/x.png"));
    EXPECT_FALSE(dialogs.save_file("a.png", {}));
    auto log = testing::read_file(temp.path() / "dialogs.json.log");
    EXPECT_NE(log.find(R"({"filters":[{"extensions":["png"],"name":"Images"}],"kind":"openFiles","multiple":true})"),
        std::string::npos);
    testing::write_file(script, "not json");
    EXPECT_FALSE(dialogs.pick_folder());
}

TEST(ScriptedOpener, LaunchesNothingAndLogsTheAddressBesideTheDialogs)
{
    testing::TempDir temp;
    auto script = temp.path() / "dialogs.json";
    ScriptedDialogs dialogs(script);
    ScriptedOpener opener(script);
    EXPECT_FALSE(dialogs.pick_folder());
    EXPECT_TRUE(opener.open_url("https://example.com/download?a=1&b=\"q\"").ok());
    EXPECT_EQ(testing::read_file(temp.path() / "dialogs.json.log"),
        "{\"kind\":\"pickFolder\"}\n{\"kind\":\"openUrl\",\"url\":\"https://example.com/download?a=1&b=\\\"q\\\"\"}\n");
}

} // namespace
} // namespace qv
