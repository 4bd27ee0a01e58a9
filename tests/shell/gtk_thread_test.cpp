#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/window/gtk_thread.h"

namespace qv {
namespace {

// Runs what the default main context has ready, as one turn of GTK's loop would.
void drain_default_context()
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// A worker that answers after the loop ended (the window closed mid-request) must not run GTK or
// WebKit work itself; while the loop runs, its answers arrive on the loop's thread in the order sent.
TEST(QueueOnGtkLoop, NeverRunsOnTheWorkerAndKeepsTheOrder)
{
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            queue_on_gtk_loop([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
    });
    worker.join();
    EXPECT_TRUE(order.empty());

    drain_default_context();
    EXPECT_EQ(order, (std::vector<int> {0, 1, 2}));
    for (auto const& thread : threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

} // namespace
} // namespace qv
