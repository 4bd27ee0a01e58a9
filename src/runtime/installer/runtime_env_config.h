#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/json/strict_json.h"
#include "platform/result.h"
#include "state/app_state.h"

namespace qv {

// One element of the cloud service's runtime configuration; every key is required.
struct RuntimeEnvConfigEntry {
    std::string scope_type;
    std::string scope_ref;
    std::string env_key;
    std::string value_template;
    bool enabled = false;
};

template <>
struct JsonReader<RuntimeEnvConfigEntry> {
    static Result<RuntimeEnvConfigEntry> read(nlohmann::json const& value);
};

// Where the runtime bundle comes from: its address, and the SHA-256 digest published beside it
// under the key paired with the address's key.
struct RuntimeBundleSource {
    std::string url;
    std::optional<std::string> sha256;
};

inline constexpr std::string_view runtime_platform_text = "linux-x86_64";

// GET {base}/products/runtime-env-configs without credentials (30 s per wait). Errors are the
// client's text alone, or "拉取运行环境配置失败（HTTP {}）" for a status outside 200 to 299.
Result<std::vector<RuntimeEnvConfigEntry>> fetch_runtime_env_configs();

// The first enabled global entry for "translate_runtime_bundle" with this key decides: its trimmed
// value, or none when that is blank.
std::optional<std::string> find_runtime_env_value(std::vector<RuntimeEnvConfigEntry> const& entries,
    std::string_view env_key);

// The platform's own address key first, then the generic one, each with its own digest key.
std::optional<RuntimeBundleSource> runtime_bundle_source_from_configs(std::vector<RuntimeEnvConfigEntry> const& entries);

// The cached source, or a fresh lookup that fills the cache. Never fails: every failure reads as
// "no address", and nothing is cached then, so the next call asks again.
std::optional<RuntimeBundleSource> resolve_runtime_bundle_source(RuntimeSetupState& state);

} // namespace qv
