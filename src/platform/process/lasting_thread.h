#pragma once

#include <functional>

namespace qv {

// Runs `job` on one thread that lives as long as the process, and waits for it to finish. Children
// that must die with the application are started there: the kernel sends the parent-death signal
// when the thread that started a child ends, not only when the whole process does.
void run_on_lasting_thread(std::function<void()> const& job);

} // namespace qv
