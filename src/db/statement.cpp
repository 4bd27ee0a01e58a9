#include "db/statement.h"

#include "platform/text.h"

#include <fmt/format.h>
#include <limits>
#include <sqlite3.h>
#include <utility>

namespace qv {

namespace {

char const* storage_class_name(int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return "Integer";
    case SQLITE_FLOAT:
        return "Real";
    case SQLITE_TEXT:
        return "Text";
    case SQLITE_BLOB:
        return "Blob";
    default:
        return "Null";
    }
}

} // namespace

std::string db_error_text(sqlite3* connection)
{
    if (!connection)
        return sqlite3_errstr(SQLITE_NOMEM);
    return sqlite3_errmsg(connection);
}

Statement::Statement(sqlite3_stmt* statement, bool* borrowed_flag)
    : m_statement(statement)
    , m_borrowed_flag(borrowed_flag)
{
}

Statement::Statement(Statement&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_borrowed_flag(std::exchange(other.m_borrowed_flag, nullptr))
{
}

Statement::~Statement()
{
    if (!m_statement)
        return;
    if (!m_borrowed_flag) {
        sqlite3_finalize(m_statement);
        return;
    }
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    *m_borrowed_flag = false;
}

Result<void> Statement::check(int code) const
{
    if (code == SQLITE_OK)
        return {};
    return error(db_error_text(sqlite3_db_handle(m_statement)));
}

Result<void> Statement::bind(int index, std::string_view value)
{
    return check(sqlite3_bind_text64(m_statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Result<void> Statement::bind(int index, std::int64_t value) { return check(sqlite3_bind_int64(m_statement, index, value)); }

Result<void> Statement::bind(int index, std::nullopt_t) { return check(sqlite3_bind_null(m_statement, index)); }

Result<bool> Statement::step()
{
    int const code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    return error(db_error_text(sqlite3_db_handle(m_statement)));
}

Result<void> Statement::run()
{
    while (TRY(step())) {
    }
    return {};
}

std::string Statement::type_error(int column) const
{
    return fmt::format("Invalid column type {} at index: {}, name: {}",
        storage_class_name(sqlite3_column_type(m_statement, column)), column,
        sqlite3_column_name(m_statement, column));
}

Result<std::optional<std::string>> Statement::optional_text(int column) const
{
    int const type = sqlite3_column_type(m_statement, column);
    if (type == SQLITE_NULL)
        return std::optional<std::string>();
    if (type != SQLITE_TEXT)
        return error(type_error(column));
    auto const* bytes = reinterpret_cast<char const*>(sqlite3_column_text(m_statement, column));
    std::string value(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)));
    // SQLite stores whatever bytes it is given; everything above it works on valid UTF-8.
    if (!is_valid_utf8(value))
        return error(fmt::format("Conversion error from type Text at index: {}, invalid utf-8 sequence", column));
    return std::optional<std::string>(std::move(value));
}

Result<std::string> Statement::text(int column) const
{
    auto value = TRY(optional_text(column));
    if (!value)
        return error(type_error(column));
    return std::move(*value);
}

Result<std::int64_t> Statement::checked_int64(int column) const
{
    if (sqlite3_column_type(m_statement, column) != SQLITE_INTEGER)
        return error(type_error(column));
    return static_cast<std::int64_t>(sqlite3_column_int64(m_statement, column));
}

Result<std::int64_t> Statement::int64(int column) const { return checked_int64(column); }

Result<std::int32_t> Statement::int32(int column) const
{
    auto const value = TRY(checked_int64(column));
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return error(fmt::format("Integer {} out of range at index {}", value, column));
    return static_cast<std::int32_t>(value);
}

Result<std::optional<std::int32_t>> Statement::optional_int32(int column) const
{
    if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return std::optional<std::int32_t>();
    return std::optional<std::int32_t>(TRY(int32(column)));
}

} // namespace qv
