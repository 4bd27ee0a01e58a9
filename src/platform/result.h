#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace qv {

// The error side of a Result: exactly the system's own message, never a prefix added by a layer.
struct Error {
    std::string message;
};

inline Error error(std::string message) { return Error{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_value(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(m_value); }
    T const& value() const& { assert(ok()); return std::get<0>(m_value); }
    // A temporary hands its value over, so `for (auto& x : call().value())` never reads freed memory.
    T value() && { return release_value(); }
    T release_value() { assert(ok()); return std::move(std::get<0>(m_value)); }

    std::string const& error() const { assert(!ok()); return std::get<1>(m_value).message; }
    Error release_error() { assert(!ok()); return std::move(std::get<1>(m_value)); }

private:
    std::variant<T, Error> m_value;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    void release_value() {}

    std::string const& error() const { assert(m_failed); return m_error.message; }
    Error release_error() { assert(m_failed); return std::move(m_error); }

private:
    Error m_error;
    bool m_failed = false;
};

} // namespace qv

// Evaluates a Result; on failure returns its error from the enclosing function, else yields the value.
#define TRY(expression)                                    \
    ({                                                     \
        auto _try_result = (expression);                   \
        if (!_try_result.ok())                             \
            return _try_result.release_error();            \
        _try_result.release_value();                       \
    })
