#include <gtest/gtest.h>

#include "db/config_store.h"
#include "db/database.h"
#include "db/task_queries.h"
#include "platform/secrets/data_protection.h"
#include "store_test_support.h"
#include "support/result_assertions.h"

#include <fmt/format.h>

namespace qv {
namespace {

using testing::query_text;

constexpr std::string_view older_version_rows = R"(
INSERT INTO app_config VALUES ('deepl_free_api_key', 'free-plain'), ('deepl_pro_api_key', ''),
    ('google_translate_api_key', 'google-plain'), ('deepl_api_key', 'legacy-plain');
INSERT INTO translation_tasks (id, file_name, source_path, status, source_lang, target_lang, work_dir, created_at,
    updated_at, engine_mode, cloud_access_token)
VALUES ('cloud', 'a.png', 's', 'queued', 'ja', 'en', 'w', 'c', 'u', 'cloud', 'token-plain'),
       ('local', 'b.png', 's', 'queued', 'ja', 'en', 'w', 'c', 'u', 'local', NULL);
)";

TEST(StoredSecrets, PlaintextSecretsAreSealedWhenTheDatabaseOpens)
{
    testing::TempDir temp;
    testing::ScopedConfigHome config(temp / "config");
    auto const path = temp / "app.db";
    {
        auto first = Database::open(path);
        ASSERT_OK(first);
        testing::execute_sql(first.value(), "DELETE FROM app_config WHERE key LIKE '%api_key'");
        testing::execute_sql(first.value(), older_version_rows);
    }
    auto db = Database::open(path);
    ASSERT_OK(db);

    auto stored = [&](std::string_view sql) { return query_text(db.value(), sql).value_or("(null)"); };
    for (auto const key : {"deepl_free_api_key", "google_translate_api_key", "deepl_api_key"}) {
        SCOPED_TRACE(key);
        auto const value = stored(fmt::format("SELECT value FROM app_config WHERE key = '{}'", key));
        EXPECT_TRUE(is_protected_secret(value)) << value;
        EXPECT_EQ(value.find("plain"), std::string::npos);
    }
    EXPECT_EQ(stored("SELECT value FROM app_config WHERE key = 'deepl_pro_api_key'"), "");
    EXPECT_EQ(stored("SELECT value FROM app_config WHERE key = 'deepl_mode'"), "off");
    EXPECT_TRUE(is_protected_secret(stored("SELECT cloud_access_token FROM translation_tasks WHERE id = 'cloud'")));
    EXPECT_EQ(stored("SELECT cloud_access_token FROM translation_tasks WHERE id = 'local'"), "(null)");
    EXPECT_EQ(stored("SELECT updated_at FROM translation_tasks WHERE id = 'cloud'"), "u");

    auto const config_values = load_app_config(db.value());
    ASSERT_OK(config_values);
    EXPECT_EQ(config_values.value().deepl_free_api_key, "free-plain");
    EXPECT_EQ(config_values.value().google_translate_api_key, "google-plain");
    EXPECT_EQ(get_config(db.value(), "deepl_api_key").value(), "legacy-plain");
    EXPECT_EQ(fetch_task(db.value(), "cloud").value()->cloud_access_token->reveal(), "token-plain");

    // Sealed values are left as they are by later opens.
    auto const sealed_token = stored("SELECT cloud_access_token FROM translation_tasks WHERE id = 'cloud'");
    db = Database::open(path);
    ASSERT_OK(db);
    EXPECT_EQ(stored("SELECT cloud_access_token FROM translation_tasks WHERE id = 'cloud'"), sealed_token);
}

TEST(StoredSecrets, WithoutAKeyTheOpenGoesOnAndValuesStayReadable)
{
    testing::TempDir temp;
    testing::write_file(temp / "config", "a file where the key folder should be");
    testing::ScopedConfigHome config(temp / "config");
    {
        auto first = Database::open(temp / "app.db");
        ASSERT_OK(first);
        testing::execute_sql(first.value(), "UPDATE app_config SET value = 'plain' WHERE key = 'deepl_free_api_key'");
    }
    auto db = Database::open(temp / "app.db");
    ASSERT_OK(db);
    EXPECT_EQ(get_config(db.value(), "deepl_free_api_key").value(), "plain");
    EXPECT_FALSE(set_config(db.value(), "deepl_pro_api_key", "new-key").ok()) << "never stored in clear";
    ASSERT_OK(set_config(db.value(), "deepl_pro_api_key", ""));
}

} // namespace
} // namespace qv
