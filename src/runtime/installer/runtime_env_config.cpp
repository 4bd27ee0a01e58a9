/*
 * Turns the cloud service's list of runtime settings into a download source: an address with an
 * optional digest. A lookup first tries the address cached in the setup state; without one, the
 * list is fetched, parsed and searched by key pair. The result is then stored in two places, the
 * digest in a process-wide map keyed by address, and after it the address in the state. That order
 * matters: a caller that sees the cached address looks up its digest at once, and would otherwise
 * take it as unpublished.
 */
#include "runtime/installer/runtime_env_config.h"

#include <map>
#include <mutex>

#include <fmt/format.h>

#include "platform/http/http_client.h"
#include "platform/text.h"
#include "state/ui_language.h"

namespace qv {

namespace {

constexpr auto config_wait_limit = std::chrono::seconds(30);

struct KeyPair {
    std::string_view url_key;
    std::string_view sha256_key;
};

// The order is the priority. The first pair whose address key has a value wins, and the digest is
// read only under that pair's own key, so a generic digest is not used for a platform address.
constexpr KeyPair bundle_keys[] {
    { "TRANSLATE_RUNTIME_BUNDLE_DOWNLOAD_URL_LINUX_X64", "TRANSLATE_RUNTIME_BUNDLE_SHA256_LINUX_X64" },
    { "TRANSLATE_RUNTIME_BUNDLE_DOWNLOAD_URL", "TRANSLATE_RUNTIME_BUNDLE_SHA256" },
};

// The state caches only the address; the digest found with it is kept here, by address, for the
// life of the process.
struct DigestCache {
    std::mutex mutex;
    std::map<std::string, std::optional<std::string>> by_url;
};

DigestCache& digest_cache()
{
    static DigestCache cache;
    return cache;
}

std::optional<std::string> cached_digest(std::string const& url)
{
    auto& cache = digest_cache();
    std::lock_guard guard(cache.mutex);
    auto found = cache.by_url.find(url);
    // An address the map does not know and one stored without a digest both give nullopt, so the
    // caller cannot tell them apart.
    return found == cache.by_url.end() ? std::nullopt : found->second;
}

} // namespace

Result<RuntimeEnvConfigEntry> JsonReader<RuntimeEnvConfigEntry>::read(nlohmann::json const& value)
{
    return read_json_record<RuntimeEnvConfigEntry>(value, "RuntimeEnvConfigEntry",
        { json_field("scopeType", &RuntimeEnvConfigEntry::scope_type),
            json_field("scopeRef", &RuntimeEnvConfigEntry::scope_ref),
            json_field("envKey", &RuntimeEnvConfigEntry::env_key),
            json_field("valueTemplate", &RuntimeEnvConfigEntry::value_template),
            json_field("enabled", &RuntimeEnvConfigEntry::enabled) });
}

Result<std::vector<RuntimeEnvConfigEntry>> fetch_runtime_env_configs()
{
    auto client = TRY(HttpClient::build({ config_wait_limit }));
    auto response = TRY(client.send(HttpRequest::get(current_cloud_api_base_url() + "/products/runtime-env-configs")));
    if (!response.is_success())
        return error(fmt::format("拉取运行环境配置失败（HTTP {}）", status_text(response.status())));
    auto bytes = TRY(response.read_all());
    return parse_json_as<std::vector<RuntimeEnvConfigEntry>>(lossy_utf8(bytes));
}

std::optional<std::string> find_runtime_env_value(std::vector<RuntimeEnvConfigEntry> const& entries,
    std::string_view env_key)
{
    for (auto const& entry : entries) {
        if (!entry.enabled || entry.scope_type != "global" || entry.scope_ref != "translate_runtime_bundle"
            || entry.env_key != env_key)
            continue;
        auto value = trim(entry.value_template);
        // A blank value ends the search, so it hides a filled duplicate further down the list. For
        // an address key this also moves the choice on to the next key pair.
        if (value.empty())
            return std::nullopt;
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<RuntimeBundleSource> runtime_bundle_source_from_configs(std::vector<RuntimeEnvConfigEntry> const& entries)
{
    for (auto const& keys : bundle_keys) {
        if (auto url = find_runtime_env_value(entries, keys.url_key))
            return RuntimeBundleSource { *url, find_runtime_env_value(entries, keys.sha256_key) };
    }
    return std::nullopt;
}

std::optional<RuntimeBundleSource> resolve_runtime_bundle_source(RuntimeSetupState& state)
{
    std::optional<std::string> cached_url;
    // A poisoned lock counts as an empty cache: the list is fetched again, and the source is still
    // returned although its address cannot be stored.
    if (auto cached = state.bundle_url.lock(); cached.ok())
        cached_url = *cached.value();
    if (cached_url && !cached_url->empty())
        return RuntimeBundleSource { *cached_url, cached_digest(*cached_url) };

    // The lookup runs without the lock; two that overlap both ask, and the later store wins.
    auto entries = fetch_runtime_env_configs();
    if (!entries.ok())
        return std::nullopt;
    auto source = runtime_bundle_source_from_configs(entries.value());
    if (!source)
        return std::nullopt;
    {
        auto& cache = digest_cache();
        std::lock_guard guard(cache.mutex);
        // Assignment, unlike insert, replaces the digest of an address already in the map, even
        // with none, so the latest fetch decides.
        cache.by_url[source->url] = source->sha256;
    }
    if (auto cached = state.bundle_url.lock(); cached.ok())
        *cached.value() = source->url;
    return source;
}

} // namespace qv
