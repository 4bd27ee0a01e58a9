#pragma once

#include <functional>
#include <future>

namespace qv {

// Runs work on the thread that owns GTK's main context and waits for its result. Called on that
// thread, the work runs at once.
template <typename T>
T run_on_gtk_thread(std::function<T()> work);

void post_to_gtk_thread(std::function<void()> work);

// Queues work for GTK's main loop: it never runs on the calling thread, and not at all once the loop
// has ended (a WebKit object must not be touched from a worker after the window closed).
void queue_on_gtk_loop(std::function<void()> work);

} // namespace qv

#include "shell/window/gtk_thread_impl.h"
