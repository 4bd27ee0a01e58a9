#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "db/statement.h"
#include "platform/poisonable_mutex.h"
#include "platform/result.h"

namespace qv {

// One SQLite connection. The application keeps exactly one to app.db behind one mutex
// (SharedDatabase); every store function takes the already-locked connection.
class Database {
public:
    // Creates the parent folders, opens the file and brings schema, defaults and settings up to
    // date; plaintext secrets left by older versions are sealed on the way.
    static Result<Database> open(std::filesystem::path const& path);

    // Opens the file read-write (created when missing) the same way, with no schema work.
    static Result<Database> connect(std::filesystem::path const& path);

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    // A statement of its own, finalised when it goes out of scope.
    Result<Statement> prepare(std::string_view sql);
    // A statement prepared once and kept for the life of the connection, for statements that run
    // often. While one use of it is alive, a second use gets a statement of its own.
    Result<Statement> cached(std::string_view sql);
    // Runs statements separated by semicolons, stopping at the first that fails.
    Result<void> execute(std::string_view sql);

    // Runs one cached statement with the values bound as ?1, ?2, ...
    template <typename... Values>
    Result<void> run(std::string_view sql, Values const&... values)
    {
        auto statement = TRY(cached(sql));
        TRY(statement.bind_values(values...));
        return statement.run();
    }

    // Runs `work` and commits everything it wrote in one go, also when it fails part way: the
    // statements before a failure keep their effect just as when each commits by itself, but a long
    // pass costs one commit instead of one per statement.
    template <typename Work>
    auto committed_together(Work&& work) -> decltype(work())
    {
        bool const opened_transaction = TRY(begin_together());
        auto result = work();
        auto committed = end_together(opened_transaction);
        if (result.ok() && !committed.ok())
            return committed.release_error();
        return result;
    }

private:
    struct Connection;
    // Whether the savepoint opened the transaction, or went into one of the caller's.
    Result<bool> begin_together();
    Result<void> end_together(bool opened_transaction);

    explicit Database(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> m_connection;
};

using SharedDatabase = std::shared_ptr<PoisonableMutex<Database>>;

} // namespace qv
