#include "db/config_store.h"

#include "platform/secrets/data_protection.h"
#include "platform/text.h"

#include <array>
#include <limits>

namespace qv {

namespace {

constexpr std::array<std::string_view, 4> secret_config_keys {
    "deepl_api_key",
    "deepl_free_api_key",
    "deepl_pro_api_key",
    "google_translate_api_key",
};

constexpr std::array<std::string_view, 7> app_config_json_keys {
    "maxConcurrentTasks",
    "deeplMode",
    "deeplFreeApiKey",
    "deeplProApiKey",
    "googleTranslateEnabled",
    "googleTranslateApiKey",
    "inpaintModel",
};

std::string normalized_word(std::string_view text) { return ascii_lowercase(trim(text)); }

// Decimal 32-bit parsing with an optional sign, digits only and no trimming; the first fault met
// from left to right names the failure.
Result<std::int32_t> parse_config_int(std::string_view text)
{
    if (text.empty())
        return error("cannot parse integer from empty string");
    bool const negative = text.front() == '-';
    if (text.front() == '+' || text.front() == '-')
        text.remove_prefix(1);
    if (text.empty())
        return error("invalid digit found in string");
    std::int64_t value = 0;
    for (char const c : text) {
        if (c < '0' || c > '9')
            return error("invalid digit found in string");
        value = value * 10 + (negative ? -(c - '0') : (c - '0'));
        if (value > std::numeric_limits<std::int32_t>::max())
            return error("number too large to fit in target type");
        if (value < std::numeric_limits<std::int32_t>::min())
            return error("number too small to fit in target type");
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

bool is_secret_config_key(std::string_view key)
{
    for (auto const secret : secret_config_keys) {
        if (key == secret)
            return true;
    }
    return false;
}

Result<std::string> get_config(Database& db, std::string_view key)
{
    auto statement = TRY(db.cached("SELECT value FROM app_config WHERE key = ?1"));
    TRY(statement.bind_values(key));
    if (!TRY(statement.step()))
        return error("Config not found: " + std::string(key));
    auto value = TRY(statement.text(0));
    if (is_secret_config_key(key))
        return unprotect_secret(value);
    return value;
}

std::string get_config_or(Database& db, std::string_view key, std::string_view fallback)
{
    auto value = get_config(db, key);
    if (!value.ok())
        return std::string(fallback);
    return value.release_value();
}

Result<void> set_config(Database& db, std::string_view key, std::string_view value)
{
    // An empty key holds no secret, and keeping it plain lets settings be saved without a key file.
    std::string stored(value);
    if (is_secret_config_key(key) && !value.empty())
        stored = TRY(protect_secret(value));
    auto statement = TRY(db.cached("INSERT INTO app_config (key, value) VALUES (?1, ?2)\n"
                                   "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    TRY(statement.bind_values(key, stored));
    return statement.run();
}

std::string config_int_text(std::int32_t value) { return std::to_string(value); }

bool read_config_bool(Database& db, std::string_view key)
{
    auto const word = normalized_word(get_config_or(db, key, "false"));
    return word == "1" || word == "on" || word == "yes" || word == "true";
}

std::string read_deepl_mode(Database& db)
{
    auto word = normalized_word(get_config_or(db, "deepl_mode", "off"));
    if (word == "free" || word == "pro")
        return word;
    return "off";
}

std::string read_inpaint_model(Database& db)
{
    if (normalized_word(get_config_or(db, "inpaint_model", "lama")) == "migan")
        return "migan";
    return "lama";
}

Result<std::int32_t> read_max_concurrent_tasks(Database& db)
{
    auto const value = TRY(parse_config_int(TRY(get_config(db, "max_concurrent_tasks"))));
    return value <= 0 ? 5 : value;
}

std::optional<DeeplCredentials> active_deepl_credentials(Database& db)
{
    auto mode = read_deepl_mode(db);
    if (mode == "off")
        return std::nullopt;
    auto const key = std::string(trim(get_config_or(db, mode == "free" ? "deepl_free_api_key" : "deepl_pro_api_key", "")));
    if (key.empty())
        return std::nullopt;
    return DeeplCredentials {std::move(mode), key};
}

Result<AppConfig> load_app_config(Database& db)
{
    AppConfig config;
    config.max_concurrent_tasks = TRY(read_max_concurrent_tasks(db));
    config.deepl_mode = read_deepl_mode(db);
    config.deepl_free_api_key = get_config_or(db, "deepl_free_api_key", "");
    config.deepl_pro_api_key = get_config_or(db, "deepl_pro_api_key", "");
    config.google_translate_enabled = read_config_bool(db, "google_translate_enabled");
    config.google_translate_api_key = get_config_or(db, "google_translate_api_key", "");
    config.inpaint_model = read_inpaint_model(db);
    return config;
}

Result<void> save_app_config(Database& db, AppConfig const& config)
{
    if (config.max_concurrent_tasks < 1)
        return error("max_concurrent_tasks must be at least 1");
    auto const mode = normalized_word(config.deepl_mode);
    if (mode != "off" && mode != "free" && mode != "pro")
        return error("deepl_mode must be one of: off, free, pro");
    auto const model = normalized_word(config.inpaint_model);
    if (model != "lama" && model != "migan")
        return error("inpaint_model must be one of: lama, migan");

    auto const free_key = trim(config.deepl_free_api_key);
    auto const pro_key = trim(config.deepl_pro_api_key);
    auto const active_key = mode == "free" ? free_key : mode == "pro" ? pro_key : std::string_view();
    TRY(set_config(db, "max_concurrent_tasks", config_int_text(config.max_concurrent_tasks)));
    TRY(set_config(db, "deepl_mode", mode));
    TRY(set_config(db, "deepl_free_api_key", free_key));
    TRY(set_config(db, "deepl_pro_api_key", pro_key));
    TRY(set_config(db, "deepl_enabled", mode == "off" ? "false" : "true"));
    TRY(set_config(db, "deepl_api_key", active_key));
    TRY(set_config(db, "google_translate_enabled", config.google_translate_enabled ? "true" : "false"));
    TRY(set_config(db, "google_translate_api_key", trim(config.google_translate_api_key)));
    TRY(set_config(db, "inpaint_model", model));
    return {};
}

nlohmann::ordered_json write_app_config_json(AppConfig const& config)
{
    return nlohmann::ordered_json {
        {"maxConcurrentTasks", config.max_concurrent_tasks},
        {"deeplMode", config.deepl_mode},
        {"deeplFreeApiKey", config.deepl_free_api_key},
        {"deeplProApiKey", config.deepl_pro_api_key},
        {"googleTranslateEnabled", config.google_translate_enabled},
        {"googleTranslateApiKey", config.google_translate_api_key},
        {"inpaintModel", config.inpaint_model},
    };
}

std::optional<std::size_t> app_config_field_index(std::string_view key)
{
    for (std::size_t index = 0; index < app_config_json_keys.size(); ++index) {
        if (app_config_json_keys[index] == key)
            return index;
    }
    return std::nullopt;
}

} // namespace qv
