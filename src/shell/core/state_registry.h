#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace qv {

// The shell's managed state: one shared value per type, registered once (usually by the setup hook)
// and looked up by commands and window-event listeners from any thread.
class StateRegistry {
public:
    // False, and nothing changes, when a value of this type is already registered.
    template <typename T>
    bool manage(std::shared_ptr<T> value)
    {
        std::lock_guard lock(m_mutex);
        return m_values.emplace(std::type_index(typeid(T)), std::move(value)).second;
    }

    // Null while nothing of this type is registered.
    template <typename T>
    std::shared_ptr<T> find() const
    {
        std::lock_guard lock(m_mutex);
        auto found = m_values.find(std::type_index(typeid(T)));
        if (found == m_values.end())
            return nullptr;
        return std::static_pointer_cast<T>(found->second);
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_values;
};

} // namespace qv
