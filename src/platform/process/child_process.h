#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/process/unique_fd.h"
#include "platform/result.h"

namespace qv {

enum class StdinMode {
    Inherit,
    Empty, // reads end of file at once
};

enum class OutputMode {
    Pipe,
    Inherit,
};

// What to start: always an argument list, never a shell. The child's environment is the
// application's own at the moment of the start with `environment_changes` applied on top.
struct ChildCommand {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::optional<std::filesystem::path> working_dir;
    // A value replaces the inherited variable; nullopt removes it from the child's environment.
    std::map<std::string, std::optional<std::string>> environment_changes;
    StdinMode stdin_mode = StdinMode::Inherit;
    OutputMode stdout_mode = OutputMode::Pipe;
    OutputMode stderr_mode = OutputMode::Pipe;
    // The child is killed when the application ends, also when the application itself is killed.
    bool die_with_parent = false;

    void set_env(std::string name, std::string value) { environment_changes[std::move(name)] = std::move(value); }
    void remove_env(std::string name) { environment_changes[std::move(name)] = std::nullopt; }
};

class ExitStatus {
public:
    static ExitStatus exited(int code) { return ExitStatus(code, std::nullopt); }
    static ExitStatus signalled(int signal) { return ExitStatus(std::nullopt, signal); }

    std::optional<int> code() const { return m_code; }
    std::optional<int> signal() const { return m_signal; }
    bool success() const { return m_code == 0; }
    // "exit code: 1" or "signal: 9".
    std::string text() const;

private:
    ExitStatus(std::optional<int> code, std::optional<int> signal) : m_code(code), m_signal(signal) {}
    std::optional<int> m_code;
    std::optional<int> m_signal;
};

struct CapturedOutput {
    ExitStatus status;
    std::string stdout_bytes;
    std::string stderr_bytes;
};

// A started child process. Its pipes are created close-on-exec, so children started at the same
// time by other threads never hold them open. Destroying the object closes what it still owns;
// a child that was not waited for is handed to a reaper that collects it when it exits, so it
// never stays behind as a zombie. Destruction never stops the child.
class ChildProcess {
public:
    static Result<ChildProcess> spawn(ChildCommand const& command);

    ChildProcess(ChildProcess&&) noexcept = default;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ~ChildProcess();

    pid_t pid() const { return m_pid; }

    // The application's ends of the output pipes, each handed out once.
    std::optional<UniqueFd> take_stdout();
    std::optional<UniqueFd> take_stderr();

    // A descriptor of its own that becomes readable (poll) once the child has ended; it neither
    // waits for nor collects the child.
    Result<UniqueFd> exit_notice() const;

    // Sends SIGKILL through the process's pidfd; a child that has already ended counts as killed.
    Result<void> kill();

    // Waits for the child to end; after the first success the status is remembered.
    Result<ExitStatus> wait();
    // Waits at most `limit`; nullopt when the child is still running then.
    Result<std::optional<ExitStatus>> wait_for(std::chrono::milliseconds limit);

    // Reads both remaining output pipes to their end at the same time, then waits for the child.
    Result<CapturedOutput> collect_output();

private:
    ChildProcess(pid_t pid, UniqueFd pidfd, UniqueFd stdout_fd, UniqueFd stderr_fd);
    void release();

    pid_t m_pid = -1;
    UniqueFd m_pidfd;
    std::optional<UniqueFd> m_stdout;
    std::optional<UniqueFd> m_stderr;
    std::optional<ExitStatus> m_status;
};

} // namespace qv
