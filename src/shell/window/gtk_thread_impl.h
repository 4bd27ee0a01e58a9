#pragma once

#include <memory>

#include <glib.h>

namespace qv {

inline void post_to_gtk_thread(std::function<void()> work)
{
    auto* boxed = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
    }, boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

inline void queue_on_gtk_loop(std::function<void()> work)
{
    auto* boxed = new std::function<void()>(std::move(work));
    g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
    }, boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

template <typename T>
T run_on_gtk_thread(std::function<T()> work)
{
    if (g_main_context_is_owner(g_main_context_default()))
        return work();
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    post_to_gtk_thread([promise, work = std::move(work)] { promise->set_value(work()); });
    return future.get();
}

} // namespace qv
