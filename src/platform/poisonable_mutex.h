#pragma once

#include <atomic>
#include <concepts>
#include <exception>
#include <mutex>
#include <utility>

#include "platform/result.h"

namespace qv {

inline constexpr char const* poisoned_lock_text = "poisoned lock: another task failed inside";

// A value behind a mutex that is marked poisoned for good when a holder leaves by an exception,
// so later holders learn that the value may be half-updated.
template <typename T>
class PoisonableMutex {
public:
    class Guard {
    public:
        T& operator*() { return m_owner->m_value; }
        T* operator->() { return &m_owner->m_value; }

        Guard(Guard&& other) noexcept
            : m_owner(std::exchange(other.m_owner, nullptr))
            , m_lock(std::move(other.m_lock))
            , m_exceptions_on_entry(other.m_exceptions_on_entry)
        {
        }
        Guard& operator=(Guard&&) = delete;

        ~Guard()
        {
            if (m_owner && std::uncaught_exceptions() > m_exceptions_on_entry)
                m_owner->m_poisoned = true;
        }

    private:
        friend class PoisonableMutex;
        explicit Guard(PoisonableMutex* owner)
            : m_owner(owner)
            , m_lock(owner->m_mutex)
            , m_exceptions_on_entry(std::uncaught_exceptions())
        {
        }

        PoisonableMutex* m_owner;
        std::unique_lock<std::mutex> m_lock;
        int m_exceptions_on_entry;
    };

    PoisonableMutex() requires std::default_initializable<T> = default;
    explicit PoisonableMutex(T value) : m_value(std::move(value)) {}

    // Waits for the lock; a poisoned mutex gives the poisoned-lock text and no access.
    Result<Guard> lock()
    {
        Guard guard(this);
        if (m_poisoned)
            return error(poisoned_lock_text);
        return guard;
    }

    bool is_poisoned() const { return m_poisoned; }
    void mark_poisoned() { m_poisoned = true; }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_poisoned = false;
    T m_value {};
};

} // namespace qv
