#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "db/database.h"
#include "platform/result.h"

namespace qv {

// The settings keys holding API keys; they are sealed at rest.
bool is_secret_config_key(std::string_view key);

// The stored value (unsealed for a secret key); a missing row fails with "Config not found: {key}".
Result<std::string> get_config(Database& db, std::string_view key);
// get_config, or the fallback after any failure.
std::string get_config_or(Database& db, std::string_view key, std::string_view fallback);
// Creates the row or replaces its value (sealed for a secret key).
Result<void> set_config(Database& db, std::string_view key, std::string_view value);
std::string config_int_text(std::int32_t value);

// True for "1", "on", "yes" or "true" after trimming and lower-casing; false otherwise.
bool read_config_bool(Database& db, std::string_view key);
// "off", "free" or "pro"; any other stored text reads as "off".
std::string read_deepl_mode(Database& db);
// "lama" or "migan"; any other stored text reads as "lama".
std::string read_inpaint_model(Database& db);
// The stored count; zero or less reads as 5. A missing or malformed value is an error.
Result<std::int32_t> read_max_concurrent_tasks(Database& db);

struct DeeplCredentials {
    std::string mode;
    std::string key;
};
// The DeepL mode in force with its trimmed key; nothing when DeepL is off or its key is blank.
std::optional<DeeplCredentials> active_deepl_credentials(Database& db);

struct AppConfig {
    std::int32_t max_concurrent_tasks = 5;
    std::string deepl_mode;
    std::string deepl_free_api_key;
    std::string deepl_pro_api_key;
    bool google_translate_enabled = false;
    std::string google_translate_api_key;
    std::string inpaint_model;

    bool operator==(AppConfig const&) const = default;
};

Result<AppConfig> load_app_config(Database& db);
// Validates, then writes every key in turn; a validation failure writes nothing.
Result<void> save_app_config(Database& db, AppConfig const& config);

nlohmann::ordered_json write_app_config_json(AppConfig const& config);
// The field position of a settings JSON key (maxConcurrentTasks 0 ... inpaintModel 6), or nothing
// for a key the reader ignores.
std::optional<std::size_t> app_config_field_index(std::string_view key);

} // namespace qv
