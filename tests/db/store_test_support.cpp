#include "store_test_support.h"

#include "platform/environment.h"

namespace qv::testing {

namespace {

Database open_or_fail(std::filesystem::path const& path)
{
    auto opened = Database::open(path);
    if (!opened.ok())
        throw std::runtime_error(opened.error());
    return opened.release_value();
}

} // namespace

ScopedConfigHome::ScopedConfigHome(std::filesystem::path const& folder) : m_previous(env_var("XDG_CONFIG_HOME"))
{
    EXPECT_TRUE(set_env_var("XDG_CONFIG_HOME", folder.string()).ok());
}

ScopedConfigHome::~ScopedConfigHome()
{
    if (m_previous)
        (void)set_env_var("XDG_CONFIG_HOME", *m_previous);
    else
        remove_env_var("XDG_CONFIG_HOME");
}

void execute_sql(Database& db, std::string_view sql)
{
    auto const done = db.execute(sql);
    ASSERT_TRUE(done.ok()) << done.error() << "\n" << sql;
}

std::optional<std::string> query_text(Database& db, std::string_view sql)
{
    auto statement = db.prepare(sql);
    EXPECT_TRUE(statement.ok()) << statement.error();
    if (!statement.ok())
        return std::nullopt;
    auto has_row = statement.value().step();
    EXPECT_TRUE(has_row.ok()) << has_row.error();
    if (!has_row.ok() || !has_row.value())
        return std::nullopt;
    auto value = statement.value().optional_text(0);
    EXPECT_TRUE(value.ok()) << value.error();
    return value.ok() ? value.value() : std::nullopt;
}

void add_task_row(Database& db, std::string_view id, std::string_view status, std::string_view created_at)
{
    auto const done = db.run("INSERT INTO translation_tasks (id, file_name, source_path, status, progress, "
                             "stage_message, source_lang, target_lang, work_dir, created_at, updated_at) "
                             "VALUES (?1, ?1 || '.png', '/data/tasks/' || ?1 || '/source.png', ?2, 40, 'stage', "
                             "'ja', 'en', '/data/tasks/' || ?1, ?3, ?3)",
        id, status, created_at);
    ASSERT_TRUE(done.ok()) << done.error();
}

StoreTest::StoreTest() : db(open_or_fail(db_path())) {}

} // namespace qv::testing
