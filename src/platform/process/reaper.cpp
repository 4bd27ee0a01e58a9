/*
 * Hands pidfds from calling threads to one background thread, which reaps each child once it ends.
 * Callers put a descriptor on a mutex-guarded list and then bump an eventfd; the thread moves that
 * list into its own set, polls the set and calls waitid for the entries that report an event. Only
 * the incoming list is shared, so the thread holds no lock while it polls or reaps.
 */
#include "platform/process/reaper.h"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qv {

namespace {

// One thread for the whole process polls every handed-over pidfd; an eventfd wakes it when
// a new one arrives.
class Reaper {
public:
    Reaper() : m_wakeup(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        // The thread keeps using this object after the constructor returns, so the object must
        // live as long as the process.
        std::thread([this] { run(); }).detach();
    }

    void add(UniqueFd pidfd)
    {
        {
            std::lock_guard guard(m_mutex);
            m_incoming.push_back(std::move(pidfd));
        }
        // The descriptor is queued before this write, so a thread woken by it finds the entry. If
        // the thread is between its lock and poll, the counter stays non-zero and poll returns at
        // once.
        std::uint64_t const one = 1;
        [[maybe_unused]] auto written = ::write(m_wakeup.get(), &one, sizeof one);
    }

private:
    void run()
    {
        std::vector<UniqueFd> watched;
        std::vector<pollfd> polled;
        for (;;) {
            {
                std::lock_guard guard(m_mutex);
                for (auto& fd : m_incoming)
                    watched.push_back(std::move(fd));
                m_incoming.clear();
            }
            // Slot 0 is the eventfd, so the answer for watched[i] is in polled[i + 1].
            polled.assign(1, pollfd { m_wakeup.get(), POLLIN, 0 });
            for (auto const& fd : watched)
                polled.push_back(pollfd { fd.get(), POLLIN, 0 });
            if (::poll(polled.data(), polled.size(), -1) < 0)
                continue;
            if (polled[0].revents) {
                std::uint64_t count;
                // Reading sets the counter back to zero; otherwise each later poll would return at
                // once.
                [[maybe_unused]] auto read = ::read(m_wakeup.get(), &count, sizeof count);
            }
            std::vector<UniqueFd> still_running;
            for (std::size_t i = 0; i < watched.size(); ++i) {
                if (polled[i + 1].revents == 0) {
                    still_running.push_back(std::move(watched[i]));
                    continue;
                }
                siginfo_t info {};
                while (waitid(static_cast<idtype_t>(P_PIDFD), watched[i].get(), &info, WEXITED | WNOHANG) < 0
                       && errno == EINTR) { }
            }
            // Reaped children were left behind in the old vector, so this assignment closes their
            // pidfds.
            watched = std::move(still_running);
        }
    }

    UniqueFd m_wakeup;
    std::mutex m_mutex;
    std::vector<UniqueFd> m_incoming;
};

Reaper& reaper()
{
    // Never destroyed: its thread runs until the process ends.
    static Reaper* instance = new Reaper;
    return *instance;
}

} // namespace

void reap_when_exited(UniqueFd pidfd)
{
    if (pidfd.valid())
        reaper().add(std::move(pidfd));
}

} // namespace qv
