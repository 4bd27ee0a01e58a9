#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

// Threads that run posted work in the order it was posted. One thread gives the application's
// command thread (commands never overlap, as on a UI thread, but the window keeps painting);
// several give the pool for asynchronous commands. Destruction drops work that has not started and
// waits for the work that has.
class TaskRunner {
public:
    explicit TaskRunner(unsigned threads);
    ~TaskRunner();

    TaskRunner(TaskRunner const&) = delete;
    TaskRunner& operator=(TaskRunner const&) = delete;

    void post(std::function<void()> work);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace qv
