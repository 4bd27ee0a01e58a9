#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

// The text of the connection's last failure, as SQLite words it.
std::string db_error_text(sqlite3* connection);

// A prepared statement. It either owns its SQLite statement or borrows one from the connection's
// cache, which gets it back reset and with its bindings cleared.
class Statement {
public:
    Statement(sqlite3_stmt* statement, bool* borrowed_flag);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(Statement const&) = delete;

    // Binds ?1, ?2, ... in order. Texts bind as text, integers and flags as integers, std::nullopt
    // and absent optionals as NULL.
    template <typename... Values>
    Result<void> bind_values(Values const&... values)
    {
        int index = 0;
        Result<void> result;
        ((result.ok() ? (void)(result = bind(++index, values)) : (void)0), ...);
        return result;
    }

    // Advances to the next row: true when a row is there, false when the statement is done.
    Result<bool> step();
    // Runs the statement to its end.
    Result<void> run();

    // Column readers for the current row; a value of another storage class, NULL where a value is
    // needed or an integer that does not fit fails with a text naming the column.
    Result<std::string> text(int column) const;
    Result<std::optional<std::string>> optional_text(int column) const;
    Result<std::int32_t> int32(int column) const;
    Result<std::optional<std::int32_t>> optional_int32(int column) const;
    Result<std::int64_t> int64(int column) const;

private:
    Result<void> bind(int index, std::string_view value);
    Result<void> bind(int index, std::string const& value) { return bind(index, std::string_view(value)); }
    Result<void> bind(int index, char const* value) { return bind(index, std::string_view(value)); }
    Result<void> bind(int index, std::int64_t value);
    Result<void> bind(int index, std::int32_t value) { return bind(index, std::int64_t {value}); }
    Result<void> bind(int index, bool value) { return bind(index, std::int64_t {value ? 1 : 0}); }
    Result<void> bind(int index, std::nullopt_t);
    template <typename T>
    Result<void> bind(int index, std::optional<T> const& value)
    {
        if (!value)
            return bind(index, std::nullopt);
        return bind(index, *value);
    }
    Result<void> check(int code) const;
    Result<std::int64_t> checked_int64(int column) const;
    std::string type_error(int column) const;

    sqlite3_stmt* m_statement;
    bool* m_borrowed_flag;
};

} // namespace qv
