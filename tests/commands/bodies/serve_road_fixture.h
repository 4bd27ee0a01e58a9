#pragma once

// The real executable in serve mode on a free port, with the engine's fake Python code, a scripted
// file dialog that picks one image, and fresh data folders; ended with SIGTERM.

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/process/child_process.h"
#include "platform/process/line_reader.h"
#include "support/temp_dir.h"

namespace qv::testing {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

class ServeRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The executable finds its Python code in `resources` beside itself: the engine's fakes.
        fs::path const app = root / "app";
        fs::create_directories(app / "resources");
        std::error_code linked;
        fs::create_hard_link(QV_APP_EXECUTABLE, app / "QuorvinTranslate", linked);
        if (linked)
            fs::copy_file(QV_APP_EXECUTABLE, app / "QuorvinTranslate");
        fs::copy(fs::path(QV_TEST_FIXTURES_DIR) / "python", app / "resources" / "python",
            fs::copy_options::recursive);

        data_dir = root / "programdata" / "com.quorvin.translate";
        fs::path const interpreter = data_dir / "runtime" / "envs" / "quorvin-translate" / "bin" / "python3";
        fs::create_directories(interpreter.parent_path());
        fs::create_symlink("/usr/bin/python3", interpreter);

        write_file(picked, "picked image");
        json script = {{"openFiles", {{picked.string()}}}, {"saveFile", {exported.string()}}};
        write_file(root / "dialogs.json", script.dump());

        ChildCommand command {app / "QuorvinTranslate",
            {"--serve", "--port", "0", "--dialog-script", (root / "dialogs.json").string()}};
        command.set_env("PROGRAMDATA", (root / "programdata").string());
        command.set_env("XDG_CONFIG_HOME", (root / "config").string());
        command.set_env("XDG_DATA_HOME", (root / "data-home").string());
        command.set_env("QUORVIN_SERVE_TOKEN", "road-token");
        command.remove_env("QUORVIN_PYTHON");
        command.stdin_mode = StdinMode::Empty;
        command.stderr_mode = OutputMode::Inherit;
        auto spawned = ChildProcess::spawn(command);
        ASSERT_TRUE(spawned.ok()) << spawned.error();
        server.emplace(spawned.release_value());

        LineReader reader(*server->take_stdout());
        auto line = reader.read_line(std::chrono::steady_clock::now() + 30s);
        ASSERT_TRUE(line.ok() && line.value().status == LineStatus::Line) << "the server did not report ready";
        std::string const prefix = "serving http://127.0.0.1:";
        ASSERT_TRUE(line.value().text.starts_with(prefix)) << line.value().text;
        port = std::stoi(line.value().text.substr(prefix.size()));
    }

    void TearDown() override
    {
        if (server) {
            ::kill(server->pid(), SIGTERM);
            if (auto ended = server->wait_for(10s); !ended.ok() || !ended.value())
                (void)server->kill();
        }
        // The fake services record their process ids; none may outlive the test.
        for (auto const* name : {"service-ocr-pids", "service-inpaint-pids"}) {
            std::ifstream pids(data_dir / name);
            for (int pid = 0; pids >> pid;)
                ::kill(pid, SIGKILL);
        }
    }

    // One command call over the wire: the result, or the rejection text with `failed` set.
    json invoke(std::string const& name, json arguments = json::object(), bool* failed = nullptr)
    {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60, 0);
        auto response = client.Post("/__shell/invoke", {{"X-Quorvin-Token", "road-token"}},
            json {{"cmd", name}, {"args", std::move(arguments)}}.dump(), "application/json");
        EXPECT_TRUE(response) << name;
        if (!response)
            return nullptr;
        EXPECT_EQ(response->status, 200) << response->body;
        EXPECT_EQ(response->body.find("ccessToken"), std::string::npos);
        auto answer = json::parse(response->body);
        if (failed)
            *failed = answer.contains("err");
        else
            EXPECT_TRUE(answer.contains("ok")) << name << ": " << response->body;
        return answer.contains("ok") ? answer["ok"] : answer["err"];
    }

    template <typename Done>
    json poll(std::string const& name, json arguments, Done done)
    {
        auto const deadline = std::chrono::steady_clock::now() + 60s;
        json answer;
        do {
            answer = invoke(name, arguments);
            if (done(answer))
                break;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return answer;
    }

    TempDir root;
    TempDir user_files;
    fs::path const picked = user_files / "漫画 page.png";
    fs::path const exported = user_files / "exports" / "page_translated.png";
    fs::path data_dir;
    std::optional<ChildProcess> server;
    int port = 0;
};

} // namespace qv::testing
