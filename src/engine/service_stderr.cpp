#include "engine/service_stderr.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/process/line_reader.h"

namespace qv {

struct ServiceStderr::Shared {
    std::mutex mutex;
    std::condition_variable ended_changed;
    std::vector<std::string> lines;
    bool keeping = true;
    bool ended = false;
    // Set only when no reader thread could be started: the pipe is then read at the end.
    std::optional<UniqueFd> unread_pipe;
};

namespace {

template <typename KeepLine>
void read_lines(UniqueFd pipe, KeepLine const& keep)
{
    LineReader reader(std::move(pipe), InvalidUtf8::Replace);
    for (;;) {
        auto line = reader.read_line();
        if (!line.ok() || line.value().status != LineStatus::Line)
            return;
        keep(std::move(line.value().text));
    }
}

std::string joined(std::vector<std::string> const& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? "" : "\n") + lines[i];
    return text;
}

} // namespace

ServiceStderr::ServiceStderr(UniqueFd pipe)
    : m_shared(std::make_shared<Shared>())
{
    // The thread gets the bare descriptor, so a thread that cannot be started closes nothing.
    auto reader = [](std::shared_ptr<Shared> shared, int fd) {
        read_lines(UniqueFd(fd), [&](std::string line) {
            std::lock_guard guard(shared->mutex);
            if (shared->keeping)
                shared->lines.push_back(std::move(line));
        });
        std::lock_guard guard(shared->mutex);
        shared->ended = true;
        shared->ended_changed.notify_all();
    };
    int const fd = pipe.release();
    try {
        std::thread(reader, m_shared, fd).detach();
    } catch (std::system_error const&) {
        m_shared->unread_pipe = UniqueFd(fd);
    }
}

std::string ServiceStderr::remaining_text()
{
    if (m_shared->unread_pipe) {
        std::vector<std::string> lines;
        read_lines(std::move(*m_shared->unread_pipe), [&](std::string line) { lines.push_back(std::move(line)); });
        m_shared->unread_pipe.reset();
        return joined(lines);
    }
    std::unique_lock lock(m_shared->mutex);
    m_shared->ended_changed.wait(lock, [&] { return m_shared->ended; });
    return joined(m_shared->lines);
}

void ServiceStderr::discard()
{
    std::lock_guard guard(m_shared->mutex);
    m_shared->keeping = false;
    m_shared->lines.clear();
}

} // namespace qv
