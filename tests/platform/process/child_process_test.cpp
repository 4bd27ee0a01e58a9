#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

#include "platform/environment.h"
#include "platform/process/child_process.h"
#include "platform/process/line_reader.h"
#include "support/result_assertions.h"
#include "support/temp_dir.h"

using namespace qv;
using namespace std::chrono_literals;

namespace {

ChildCommand python(std::string script)
{
    ChildCommand command;
    command.program = "/usr/bin/python3";
    command.arguments = { "-c", std::move(script) };
    return command;
}

std::string read_all(UniqueFd fd)
{
    LineReader reader(std::move(fd));
    std::string text;
    for (;;) {
        auto line = reader.read_line();
        if (!line.ok() || line.value().status != LineStatus::Line)
            return text;
        text += line.value().text + "\n";
    }
}

// A reaped child leaves no /proc entry; a zombie keeps one with state Z.
bool process_gone_within(pid_t pid, std::chrono::milliseconds limit)
{
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!std::filesystem::exists("/proc/" + std::to_string(pid)))
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

bool becomes_zombie_within(pid_t pid, std::chrono::milliseconds limit)
{
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        auto const close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Gone from /proc, or a zombie that only waits for whoever adopted it.
bool ended_within(pid_t pid, std::chrono::milliseconds limit)
{
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (process_gone_within(pid, 0ms) || becomes_zombie_within(pid, 1ms))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

constexpr char const* stand_in_pid_file = "QV_TEST_STAND_IN_PID_FILE";

} // namespace

// Not a test of its own: the stand-in application of the test below, started as a process of its
// own so that it can be killed. Starts a child tied to it, writes the child's pid and waits.
TEST(ChildProcessStandIn, DISABLED_ApplicationWithATiedChild)
{
    char const* pid_file = std::getenv(stand_in_pid_file);
    ASSERT_NE(pid_file, nullptr);
    ChildCommand command;
    command.program = "/bin/sleep";
    command.arguments = { "300" };
    command.die_with_parent = true;
    // Started from a thread that ends at once: the child must outlive that thread.
    std::optional<ChildProcess> child;
    std::thread([&] { child = ChildProcess::spawn(command).release_value(); }).join();
    std::this_thread::sleep_for(300ms);
    ASSERT_FALSE(child->wait_for(0ms).value());
    qv::testing::write_file(pid_file, std::to_string(child->pid()));
    std::this_thread::sleep_for(300s);
}

TEST(ChildProcess, ATiedChildEndsWhenTheApplicationIsKilled)
{
    qv::testing::TempDir folder;
    ChildCommand stand_in;
    stand_in.program = std::filesystem::read_symlink("/proc/self/exe");
    stand_in.arguments = { "--gtest_filter=ChildProcessStandIn.DISABLED_ApplicationWithATiedChild",
        "--gtest_also_run_disabled_tests" };
    stand_in.set_env(stand_in_pid_file, (folder / "pid").string());
    stand_in.stdout_mode = OutputMode::Inherit;
    auto application = ChildProcess::spawn(stand_in);
    ASSERT_OK(application);

    auto const deadline = std::chrono::steady_clock::now() + 20s;
    while (!std::filesystem::exists(folder / "pid") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(std::filesystem::exists(folder / "pid"));
    pid_t const child = std::stoi(qv::testing::read_file(folder / "pid"));
    ASSERT_FALSE(ended_within(child, 0ms));

    ASSERT_OK(application.value().kill());
    ASSERT_OK(application.value().wait());
    bool const ended = ended_within(child, 5s);
    EXPECT_TRUE(ended);
    if (!ended)
        ::kill(child, SIGKILL);
}

TEST(ChildProcess, PassesArgumentsEnvironmentAndWorkingFolderWithoutAShell)
{
    for (bool const tied : { false, true }) {
    qv::testing::TempDir folder;
    ASSERT_OK(set_env_var("QV_TEST_INHERITED", "kept"));
    ASSERT_OK(set_env_var("QV_TEST_REMOVED", "gone"));
    auto command = python(
        "import os, sys; print(sys.argv[1:]); print(os.getcwd());"
        "print(os.environ.get('QV_TEST_INHERITED'), os.environ.get('QV_TEST_REMOVED'), os.environ.get('QV_TEST_SET'))");
    command.arguments.push_back("$HOME; echo hi");
    command.arguments.push_back("two words");
    command.working_dir = folder.path();
    command.set_env("QV_TEST_SET", "first");
    command.set_env("QV_TEST_SET", "second");
    command.remove_env("QV_TEST_REMOVED");
    command.die_with_parent = tied;

    auto child = ChildProcess::spawn(command);
    ASSERT_OK(child);
    auto output = child.value().collect_output();
    ASSERT_OK(output);
    EXPECT_TRUE(output.value().status.success());
    EXPECT_EQ(output.value().stdout_bytes,
        "['$HOME; echo hi', 'two words']\n" + std::filesystem::canonical(folder.path()).string() + "\nkept None second\n");
    remove_env_var("QV_TEST_INHERITED");
    remove_env_var("QV_TEST_REMOVED");
    }
}

TEST(ChildProcess, MissingProgramGivesTheSystemText)
{
    for (bool const tied : { false, true }) {
        ChildCommand command;
        command.program = "/nonexistent/python3";
        command.die_with_parent = tied;
        ASSERT_ERROR(ChildProcess::spawn(command), "No such file or directory (os error 2)");
    }
}

TEST(ChildProcess, EmptyStdinReadsEndOfFileAtOnce)
{
    for (bool const tied : { false, true }) {
        auto command = python("import sys; print(repr(sys.stdin.read()))");
        command.stdin_mode = StdinMode::Empty;
        command.die_with_parent = tied;
        auto child = ChildProcess::spawn(command);
        ASSERT_OK(child);
        auto output = child.value().collect_output();
        ASSERT_OK(output);
        EXPECT_EQ(output.value().stdout_bytes, "''\n");
    }
}

TEST(ChildProcess, ReadsLargeOutputOnBothPipesWithoutDeadlock)
{
    auto child = ChildProcess::spawn(python(
        "import sys\n"
        "for i in range(2000):\n"
        "    sys.stderr.write('e' * 500 + '\\n'); sys.stdout.write('o' * 500 + '\\n')\n"));
    ASSERT_OK(child);
    auto output = child.value().collect_output();
    ASSERT_OK(output);
    EXPECT_EQ(output.value().stdout_bytes.size(), 2000u * 501);
    EXPECT_EQ(output.value().stderr_bytes.size(), 2000u * 501);
}

TEST(ChildProcess, PipesAreNotInheritedByOtherChildren)
{
    auto short_lived = ChildProcess::spawn(python("print('done')"));
    ASSERT_OK(short_lived);
    // Started while the first child's pipe is open in this process: it must not hold the write end.
    auto long_lived = ChildProcess::spawn(python("import time; time.sleep(30)"));
    ASSERT_OK(long_lived);

    EXPECT_EQ(read_all(*short_lived.value().take_stdout()), "done\n");
    ASSERT_OK(long_lived.value().kill());
    ASSERT_OK(long_lived.value().wait());
}

TEST(ChildProcess, KillEndsTheChildWithSignalText)
{
    auto child = ChildProcess::spawn(python("import time; time.sleep(30)"));
    ASSERT_OK(child);
    auto early = child.value().wait_for(10ms);
    ASSERT_OK(early);
    EXPECT_FALSE(early.value().has_value());

    ASSERT_OK(child.value().kill());
    auto status = child.value().wait();
    ASSERT_OK(status);
    EXPECT_FALSE(status.value().success());
    EXPECT_EQ(status.value().text(), "signal: 9");
    EXPECT_FALSE(status.value().code().has_value());
}

TEST(ChildProcess, KillingAChildThatAlreadyEndedSucceeds)
{
    auto child = ChildProcess::spawn(python("import sys; sys.exit(3)"));
    ASSERT_OK(child);
    // The child has ended but has not been waited for yet.
    ASSERT_TRUE(becomes_zombie_within(child.value().pid(), 10s));
    ASSERT_OK(child.value().kill());
    auto status = child.value().wait();
    ASSERT_OK(status);
    EXPECT_EQ(status.value().text(), "exit code: 3");
    ASSERT_OK(child.value().kill());
}

TEST(ChildProcess, WaitForReturnsTheStatusOnceTheChildEnds)
{
    auto child = ChildProcess::spawn(python("pass"));
    ASSERT_OK(child);
    auto status = child.value().wait_for(10s);
    ASSERT_OK(status);
    ASSERT_TRUE(status.value().has_value());
    EXPECT_EQ(status.value()->text(), "exit code: 0");
}

TEST(ChildProcess, AChildLeftToExitByItselfIsReaped)
{
    pid_t pid;
    {
        auto child = ChildProcess::spawn(python("import time; time.sleep(0.2)"));
        ASSERT_OK(child);
        pid = child.value().pid();
    }
    EXPECT_TRUE(std::filesystem::exists("/proc/" + std::to_string(pid)));
    EXPECT_TRUE(process_gone_within(pid, 10s));
}

TEST(ChildProcess, SignalTextsAndExitCodes)
{
    EXPECT_EQ(ExitStatus::exited(0).text(), "exit code: 0");
    EXPECT_EQ(ExitStatus::exited(255).text(), "exit code: 255");
    EXPECT_EQ(ExitStatus::signalled(15).text(), "signal: 15");
    EXPECT_TRUE(ExitStatus::exited(0).success());
    EXPECT_FALSE(ExitStatus::signalled(9).success());
}
