#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/json/strict_json.h"
#include "platform/result.h"

namespace qv {

struct AppReleaseInfo {
    std::string id;
    std::string version;
    std::string platform;
    std::int64_t published_at = 0;
    std::string release_notes_html;
    bool enabled = false;
    bool force_update = false;
    std::string download_url;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
};

struct AppReleaseCheck {
    bool has_update = false;
    std::optional<AppReleaseInfo> release;
};

template <>
struct JsonReader<AppReleaseInfo> {
    static Result<AppReleaseInfo> read(nlohmann::json const& value);
};

template <>
struct JsonReader<AppReleaseCheck> {
    static Result<AppReleaseCheck> read(nlohmann::json const& value);
};

// The record for the frontend: exactly the known keys, in declaration order, `release` null when none.
nlohmann::ordered_json app_release_check_json(AppReleaseCheck const& check);

// Asks the cloud service whether a newer release exists for this platform and version.
Result<AppReleaseCheck> check_app_release();

} // namespace qv
