#include "platform/process/lasting_thread.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace qv {

namespace {

class LastingThread {
public:
    LastingThread()
    {
        std::thread([this] { run(); }).detach();
    }

    void post(std::function<void()> job)
    {
        {
            std::lock_guard guard(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wakeup.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock held(m_mutex);
                m_wakeup.wait(held, [this] { return !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wakeup;
    std::deque<std::function<void()>> m_jobs;
};

} // namespace

void run_on_lasting_thread(std::function<void()> const& job)
{
    // Never destroyed: its thread runs until the process ends.
    static LastingThread* thread = new LastingThread;
    std::promise<void> done;
    auto finished = done.get_future();
    thread->post([&] {
        job();
        done.set_value();
    });
    finished.wait();
}

} // namespace qv
