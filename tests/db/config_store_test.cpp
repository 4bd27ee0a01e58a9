#include <gtest/gtest.h>

#include "db/config_store.h"

#include <fmt/format.h>
#include "store_test_support.h"
#include "support/result_assertions.h"

namespace qv {
namespace {

using testing::StoreTest;

class ConfigStore : public StoreTest {
protected:
    void store(std::string_view key, std::string_view value) { ASSERT_OK(set_config(db, key, value)); }
    std::string all_rows()
    {
        return text("SELECT group_concat(key || '=' || value, ';') FROM (SELECT * FROM app_config ORDER BY key)")
            .value_or("");
    }
    static AppConfig valid_config()
    {
        return AppConfig {3, "free", "free-key", "pro-key", true, "google-key", "lama"};
    }
};

struct CountCase {
    std::string_view stored;
    std::optional<std::int32_t> count;
    std::string_view error;
};

TEST_F(ConfigStore, MaxConcurrentTasksParsesStrictlyAndFallsBackFromNonPositive)
{
    CountCase const cases[] = {
        {"0", 5, ""},
        {"-3", 5, ""},
        {"+7", 7, ""},
        {"12", 12, ""},
        {"2147483647", 2147483647, ""},
        {" 7", std::nullopt, "invalid digit found in string"},
        {"7 ", std::nullopt, "invalid digit found in string"},
        {"+", std::nullopt, "invalid digit found in string"},
        {"abc", std::nullopt, "invalid digit found in string"},
        {"2147483648", std::nullopt, "number too large to fit in target type"},
        {"99999999999", std::nullopt, "number too large to fit in target type"},
        {"-99999999999", std::nullopt, "number too small to fit in target type"},
        {"", std::nullopt, "cannot parse integer from empty string"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.stored);
        store("max_concurrent_tasks", c.stored);
        if (c.count) {
            EXPECT_EQ(read_max_concurrent_tasks(db).value(), *c.count);
            EXPECT_EQ(load_app_config(db).value().max_concurrent_tasks, *c.count);
        } else {
            ASSERT_ERROR(read_max_concurrent_tasks(db), std::string(c.error));
            ASSERT_ERROR(load_app_config(db), std::string(c.error));
        }
    }
}

TEST_F(ConfigStore, MissingRowsFailOnlyTheCount)
{
    sql("DELETE FROM app_config WHERE key IN ('deepl_mode', 'inpaint_model', 'google_translate_enabled', "
        "'deepl_free_api_key')");
    EXPECT_EQ(read_deepl_mode(db), "off");
    EXPECT_EQ(read_inpaint_model(db), "lama");
    EXPECT_FALSE(read_config_bool(db, "google_translate_enabled"));
    ASSERT_ERROR(get_config(db, "deepl_free_api_key"), "Config not found: deepl_free_api_key");
    EXPECT_EQ(load_app_config(db).value().deepl_free_api_key, "");

    sql("DELETE FROM app_config WHERE key = 'max_concurrent_tasks'");
    ASSERT_ERROR(load_app_config(db), "Config not found: max_concurrent_tasks");
}

TEST_F(ConfigStore, TypedReadersNormaliseAndFallBack)
{
    struct Case {
        std::string_view stored;
        std::string_view mode;
        std::string_view model;
        bool flag;
    };
    Case const cases[] = {
        {" PRO ", "pro", "lama", false},
        {"Free", "free", "lama", false},
        {"MiGan", "off", "migan", false},
        {"lama2", "off", "lama", false},
        {" YES ", "off", "lama", true},
        {"On", "off", "lama", true},
        {"1", "off", "lama", true},
        {"TRUE", "off", "lama", true},
        {"y", "off", "lama", false},
        {"enabled", "off", "lama", false},
        {"2", "off", "lama", false},
        {"", "off", "lama", false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.stored);
        store("deepl_mode", c.stored);
        store("inpaint_model", c.stored);
        store("google_translate_enabled", c.stored);
        EXPECT_EQ(read_deepl_mode(db), c.mode);
        EXPECT_EQ(read_inpaint_model(db), c.model);
        EXPECT_EQ(read_config_bool(db, "google_translate_enabled"), c.flag);
    }
}

TEST_F(ConfigStore, ValueThatIsNotTextIsADatabaseError)
{
    sql("UPDATE app_config SET value = x'00ff' WHERE key = 'deepl_mode'");
    ASSERT_ERROR(get_config(db, "deepl_mode"), "Invalid column type Blob at index: 0, name: value");
    EXPECT_EQ(get_config_or(db, "deepl_mode", "fallback"), "fallback");
    EXPECT_EQ(read_deepl_mode(db), "off");
}

TEST_F(ConfigStore, ValidationRefusesInOrderAndWritesNothing)
{
    struct Case {
        AppConfig config;
        std::string_view error;
    };
    auto with = [](auto change) {
        auto config = valid_config();
        change(config);
        return config;
    };
    Case const cases[] = {
        {with([](AppConfig& c) { c.max_concurrent_tasks = 0; c.deepl_mode = "bad"; }),
            "max_concurrent_tasks must be at least 1"},
        {with([](AppConfig& c) { c.max_concurrent_tasks = -4; }), "max_concurrent_tasks must be at least 1"},
        {with([](AppConfig& c) { c.deepl_mode = "bad"; c.inpaint_model = "bad"; }),
            "deepl_mode must be one of: off, free, pro"},
        {with([](AppConfig& c) { c.deepl_mode = ""; }), "deepl_mode must be one of: off, free, pro"},
        {with([](AppConfig& c) { c.inpaint_model = "lama "; c.deepl_mode = "pro"; c.inpaint_model = "big-lama"; }),
            "inpaint_model must be one of: lama, migan"},
    };
    auto const before = all_rows();
    for (auto const& c : cases) {
        SCOPED_TRACE(c.error);
        ASSERT_ERROR(save_app_config(db, c.config), std::string(c.error));
        EXPECT_EQ(all_rows(), before);
    }
}

TEST_F(ConfigStore, SaveNormalisesAndKeepsBothDeeplKeys)
{
    ASSERT_OK(save_app_config(db, AppConfig {500, " Free ", "  free-key ", " pro-key", true, " g-key ", "MIGAN"}));
    EXPECT_EQ(get_config(db, "max_concurrent_tasks").value(), "500");
    EXPECT_EQ(get_config(db, "deepl_mode").value(), "free");
    EXPECT_EQ(get_config(db, "deepl_enabled").value(), "true");
    EXPECT_EQ(get_config(db, "deepl_api_key").value(), "free-key");
    EXPECT_EQ(get_config(db, "inpaint_model").value(), "migan");
    EXPECT_EQ(load_app_config(db).value(), (AppConfig {500, "free", "free-key", "pro-key", true, "g-key", "migan"}));

    ASSERT_OK(save_app_config(db, AppConfig {2, "off", "free-key", "pro-key", false, "", "lama"}));
    EXPECT_EQ(get_config(db, "deepl_enabled").value(), "false");
    EXPECT_EQ(get_config(db, "deepl_api_key").value(), "");
    EXPECT_EQ(get_config(db, "deepl_pro_api_key").value(), "pro-key");
    EXPECT_FALSE(active_deepl_credentials(db).has_value());

    auto config = load_app_config(db).value();
    config.deepl_mode = "pro";
    ASSERT_OK(save_app_config(db, config));
    EXPECT_EQ(get_config(db, "deepl_api_key").value(), "pro-key");
    auto const credentials = active_deepl_credentials(db);
    ASSERT_TRUE(credentials.has_value());
    EXPECT_EQ(credentials->mode, "pro");
    EXPECT_EQ(credentials->key, "pro-key");
}

TEST_F(ConfigStore, ApiKeysAreSealedAtRestAndOtherSettingsAreNot)
{
    ASSERT_OK(save_app_config(db, valid_config()));
    for (auto const key : {"deepl_api_key", "deepl_free_api_key", "deepl_pro_api_key", "google_translate_api_key"}) {
        SCOPED_TRACE(key);
        auto const stored = text(fmt::format("SELECT value FROM app_config WHERE key = '{}'", key)).value_or("");
        EXPECT_TRUE(stored.starts_with("qv1:")) << stored;
        EXPECT_EQ(stored.find("-key"), std::string::npos);
    }
    EXPECT_EQ(text("SELECT value FROM app_config WHERE key = 'deepl_mode'"), "free");
    EXPECT_EQ(get_config(db, "google_translate_api_key").value(), "google-key");
}

TEST_F(ConfigStore, ActiveCredentialsNeedTheActiveModesKey)
{
    store("deepl_mode", "free");
    store("deepl_free_api_key", "   ");
    store("deepl_pro_api_key", "pro-key");
    EXPECT_FALSE(active_deepl_credentials(db).has_value());

    store("deepl_free_api_key", " free-key ");
    auto const credentials = active_deepl_credentials(db);
    ASSERT_TRUE(credentials.has_value());
    EXPECT_EQ(credentials->mode, "free");
    EXPECT_EQ(credentials->key, "free-key");
    EXPECT_EQ(load_app_config(db).value().deepl_free_api_key, " free-key ");
}

TEST(AppConfigJson, KeysInFieldOrder)
{
    EXPECT_EQ(write_app_config_json(AppConfig {4, "pro", "f", "p", true, "g", "migan"}).dump(),
        R"({"maxConcurrentTasks":4,"deeplMode":"pro","deeplFreeApiKey":"f","deeplProApiKey":"p",)"
        R"("googleTranslateEnabled":true,"googleTranslateApiKey":"g","inpaintModel":"migan"})");
    std::string_view const keys[] = {"maxConcurrentTasks", "deeplMode", "deeplFreeApiKey", "deeplProApiKey",
        "googleTranslateEnabled", "googleTranslateApiKey", "inpaintModel"};
    for (std::size_t index = 0; index < std::size(keys); ++index)
        EXPECT_EQ(app_config_field_index(keys[index]), index);
    for (auto const other : {"maxconcurrenttasks", "max_concurrent_tasks", "", "inpaintModel "})
        EXPECT_FALSE(app_config_field_index(other).has_value()) << other;
}

} // namespace
} // namespace qv
