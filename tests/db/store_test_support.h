#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/database.h"
#include "db/task_record.h"
#include "support/temp_dir.h"

namespace qv::testing {

// Points the per-user data protection key at a folder of the test for its lifetime.
class ScopedConfigHome {
public:
    explicit ScopedConfigHome(std::filesystem::path const& folder);
    ~ScopedConfigHome();
    ScopedConfigHome(ScopedConfigHome const&) = delete;
    ScopedConfigHome& operator=(ScopedConfigHome const&) = delete;

private:
    std::optional<std::string> m_previous;
};

// Runs SQL the store has no function for; fails the test on an error.
void execute_sql(Database& db, std::string_view sql);
// The first column of the first row as text; nothing for NULL or no row.
std::optional<std::string> query_text(Database& db, std::string_view sql);

// A task row written directly, with the creation time chosen by the test.
void add_task_row(Database& db, std::string_view id, std::string_view status, std::string_view created_at);

// A temporary data folder with an opened app.db and a private key folder.
class StoreTest : public ::testing::Test {
protected:
    StoreTest();

    std::filesystem::path db_path() const { return m_temp / "data" / "app.db"; }
    std::optional<std::string> text(std::string_view sql) { return query_text(db, sql); }
    void sql(std::string_view statements) { execute_sql(db, statements); }

    TempDir m_temp;
    ScopedConfigHome m_config_home {m_temp / "config"};
    Database db;
};

} // namespace qv::testing
