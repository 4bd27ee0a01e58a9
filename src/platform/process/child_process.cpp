#include "platform/process/child_process.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fmt/format.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/environment.h"
#include "platform/os_error.h"
#include "platform/process/lasting_thread.h"
#include "platform/process/reaper.h"

// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

namespace qv {

namespace {

// Writing to a pipe whose reader has gone must give EPIPE, not end the application.
void ignore_broken_pipe_signal()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

struct SpawnFileActions {
    posix_spawn_file_actions_t actions;
    SpawnFileActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

Result<Pipe> make_pipe()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return error(last_os_error_text());
    return Pipe { UniqueFd(fds[0]), UniqueFd(fds[1]) };
}

std::vector<std::string> child_environment(ChildCommand const& command)
{
    Environment environment = environment_snapshot();
    for (auto const& [name, value] : command.environment_changes) {
        if (value)
            environment[name] = *value;
        else
            environment.erase(name);
    }
    std::vector<std::string> lines;
    lines.reserve(environment.size());
    for (auto const& [name, value] : environment)
        lines.push_back(name + "=" + value);
    return lines;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// What a child that dies with the application starts with; everything is prepared before the fork.
struct TiedChild {
    char const* program;
    char* const* argv;
    char* const* envp;
    bool stdin_empty;
    int stdout_fd;
    int stderr_fd;
    char const* working_dir;
};

// Runs in the forked child, so only async-signal-safe calls. Reports errno on `report_fd` when the
// child cannot be set up or started.
[[noreturn]] void report_and_exit(int report_fd)
{
    int const code = errno;
    [[maybe_unused]] auto written = ::write(report_fd, &code, sizeof code);
    ::_exit(127);
}

[[noreturn]] void exec_tied_child(TiedChild const& child, pid_t parent, int report_fd)
{
    auto fail = [report_fd] { report_and_exit(report_fd); };
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        fail();
    // The application may have ended before the signal was asked for.
    if (::getppid() != parent)
        ::_exit(127);
    if (child.stdin_empty) {
        int const empty = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (empty < 0 || ::dup2(empty, STDIN_FILENO) < 0)
            fail();
    }
    if ((child.stdout_fd >= 0 && ::dup2(child.stdout_fd, STDOUT_FILENO) < 0)
        || (child.stderr_fd >= 0 && ::dup2(child.stderr_fd, STDERR_FILENO) < 0))
        fail();
    // Descriptors that other code opened without close-on-exec must not leak into the child.
    if (report_fd > STDERR_FILENO + 1)
        ::close_range(STDERR_FILENO + 1, static_cast<unsigned>(report_fd - 1), 0);
    ::close_range(static_cast<unsigned>(report_fd + 1), ~0U, 0);
    if (child.working_dir && ::chdir(child.working_dir) != 0)
        fail();
    // The ignored SIGPIPE and the thread's signal mask would otherwise be inherited.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &defaults, nullptr);
    sigset_t empty_mask;
    sigemptyset(&empty_mask);
    ::sigprocmask(SIG_SETMASK, &empty_mask, nullptr);
    ::execve(child.program, child.argv, child.envp);
    report_and_exit(report_fd);
}

// posix_spawn cannot ask for a parent-death signal, so such a child is forked here and asks for it
// itself before exec. The fork runs on the lasting thread, because the signal follows the thread that
// started the child.
Result<pid_t> fork_tied_child(TiedChild const& child)
{
    auto report = TRY(make_pipe());
    pid_t const parent = ::getpid();
    pid_t pid = -1;
    int fork_error = 0;
    run_on_lasting_thread([&] {
        pid = ::fork();
        if (pid == 0)
            exec_tied_child(child, parent, report.write_end.get());
        if (pid < 0)
            fork_error = errno;
    });
    if (pid < 0)
        return error(os_error_text(fork_error));
    report.write_end.reset();
    int code = 0;
    ssize_t count = 0;
    while ((count = ::read(report.read_end.get(), &code, sizeof code)) < 0 && errno == EINTR) { }
    if (count == sizeof code) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
        return error(os_error_text(code));
    }
    return pid;
}

Result<ExitStatus> status_from(siginfo_t const& info)
{
    switch (info.si_code) {
    case CLD_EXITED:
        return ExitStatus::exited(info.si_status);
    case CLD_KILLED:
    case CLD_DUMPED:
        return ExitStatus::signalled(info.si_status);
    default:
        return error(os_error_text(ECHILD));
    }
}

} // namespace

std::string ExitStatus::text() const
{
    if (m_signal)
        return fmt::format("signal: {}", *m_signal);
    return fmt::format("exit code: {}", m_code.value_or(0));
}

Result<ChildProcess> ChildProcess::spawn(ChildCommand const& command)
{
    ignore_broken_pipe_signal();

    SpawnFileActions file_actions;
    auto* actions = &file_actions.actions;
    if (command.stdin_mode == StdinMode::Empty)
        posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::optional<Pipe> stdout_pipe;
    std::optional<Pipe> stderr_pipe;
    if (command.stdout_mode == OutputMode::Pipe) {
        stdout_pipe = TRY(make_pipe());
        posix_spawn_file_actions_adddup2(actions, stdout_pipe->write_end.get(), STDOUT_FILENO);
    }
    if (command.stderr_mode == OutputMode::Pipe) {
        stderr_pipe = TRY(make_pipe());
        posix_spawn_file_actions_adddup2(actions, stderr_pipe->write_end.get(), STDERR_FILENO);
    }
    // Descriptors that other code opened without close-on-exec must not leak into the child.
    posix_spawn_file_actions_addclosefrom_np(actions, STDERR_FILENO + 1);
    std::filesystem::path program = command.program;
    if (command.working_dir) {
        // A relative program would otherwise be looked up from the new working folder.
        std::error_code ignored;
        program = std::filesystem::absolute(program, ignored);
        posix_spawn_file_actions_addchdir_np(actions, command.working_dir->c_str());
    }

    // The ignored SIGPIPE and the thread's signal mask would otherwise be inherited.
    SpawnAttributes spawn_attributes;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t empty_mask;
    sigemptyset(&empty_mask);
    posix_spawnattr_setsigdefault(&spawn_attributes.attributes, &defaults);
    posix_spawnattr_setsigmask(&spawn_attributes.attributes, &empty_mask);
    posix_spawnattr_setflags(&spawn_attributes.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argument_texts;
    argument_texts.push_back(program.string());
    argument_texts.insert(argument_texts.end(), command.arguments.begin(), command.arguments.end());
    auto argv = pointers_to(argument_texts);
    auto environment_texts = child_environment(command);
    auto envp = pointers_to(environment_texts);

    pid_t pid = -1;
    if (command.die_with_parent) {
        TiedChild const tied { program.c_str(), argv.data(), envp.data(), command.stdin_mode == StdinMode::Empty,
            stdout_pipe ? stdout_pipe->write_end.get() : -1, stderr_pipe ? stderr_pipe->write_end.get() : -1,
            command.working_dir ? command.working_dir->c_str() : nullptr };
        pid = TRY(fork_tied_child(tied));
    } else {
        int const spawn_error
            = posix_spawn(&pid, program.c_str(), actions, &spawn_attributes.attributes, argv.data(), envp.data());
        if (spawn_error != 0)
            return error(os_error_text(spawn_error));
    }

    UniqueFd pidfd(pidfd_open(pid, 0));
    if (!pidfd.valid()) {
        // Without a pidfd the child cannot be tracked safely; stop it and collect it here.
        auto const text = last_os_error_text();
        ::kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
        return error(text);
    }
    return ChildProcess(pid, std::move(pidfd),
        stdout_pipe ? std::move(stdout_pipe->read_end) : UniqueFd(),
        stderr_pipe ? std::move(stderr_pipe->read_end) : UniqueFd());
}

ChildProcess::ChildProcess(pid_t pid, UniqueFd pidfd, UniqueFd stdout_fd, UniqueFd stderr_fd)
    : m_pid(pid)
    , m_pidfd(std::move(pidfd))
{
    if (stdout_fd.valid())
        m_stdout = std::move(stdout_fd);
    if (stderr_fd.valid())
        m_stderr = std::move(stderr_fd);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        release();
        m_pid = other.m_pid;
        m_pidfd = std::move(other.m_pidfd);
        m_stdout = std::move(other.m_stdout);
        m_stderr = std::move(other.m_stderr);
        m_status = other.m_status;
    }
    return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release()
{
    m_stdout.reset();
    m_stderr.reset();
    if (m_pidfd.valid() && !m_status)
        reap_when_exited(std::move(m_pidfd));
    m_pidfd.reset();
}

std::optional<UniqueFd> ChildProcess::take_stdout() { return std::exchange(m_stdout, std::nullopt); }
std::optional<UniqueFd> ChildProcess::take_stderr() { return std::exchange(m_stderr, std::nullopt); }

Result<UniqueFd> ChildProcess::exit_notice() const
{
    UniqueFd copy(::fcntl(m_pidfd.get(), F_DUPFD_CLOEXEC, 0));
    if (!copy.valid())
        return error(last_os_error_text());
    return copy;
}

Result<void> ChildProcess::kill()
{
    if (m_status)
        return {};
    if (pidfd_send_signal(m_pidfd.get(), SIGKILL, nullptr, 0) != 0 && errno != ESRCH)
        return error(last_os_error_text());
    return {};
}

Result<ExitStatus> ChildProcess::wait()
{
    if (m_status)
        return *m_status;
    siginfo_t info {};
    while (waitid(static_cast<idtype_t>(P_PIDFD), m_pidfd.get(), &info, WEXITED) != 0) {
        if (errno != EINTR)
            return error(last_os_error_text());
    }
    m_status = TRY(status_from(info));
    return *m_status;
}

Result<std::optional<ExitStatus>> ChildProcess::wait_for(std::chrono::milliseconds limit)
{
    if (m_status)
        return std::optional(*m_status);
    auto const deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd polled { m_pidfd.get(), POLLIN, 0 };
        int const ready = ::poll(&polled, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return error(last_os_error_text());
        if (ready == 0)
            return std::optional<ExitStatus>();
        return std::optional(TRY(wait()));
    }
}

Result<CapturedOutput> ChildProcess::collect_output()
{
    std::array<std::optional<UniqueFd>*, 2> const pipes { &m_stdout, &m_stderr };
    std::array<std::string, 2> collected;
    std::array<char, 8192> buffer;
    for (;;) {
        std::vector<pollfd> polled;
        std::vector<std::size_t> which;
        for (std::size_t i = 0; i < pipes.size(); ++i) {
            if (*pipes[i]) {
                polled.push_back(pollfd { (*pipes[i])->get(), POLLIN, 0 });
                which.push_back(i);
            }
        }
        if (polled.empty())
            break;
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return error(last_os_error_text());
        }
        for (std::size_t k = 0; k < polled.size(); ++k) {
            if (polled[k].revents == 0)
                continue;
            auto const count = ::read(polled[k].fd, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return error(last_os_error_text());
            if (count == 0)
                pipes[which[k]]->reset();
            else
                collected[which[k]].append(buffer.data(), static_cast<std::size_t>(count));
        }
    }
    auto status = TRY(wait());
    return CapturedOutput { status, std::move(collected[0]), std::move(collected[1]) };
}

} // namespace qv
