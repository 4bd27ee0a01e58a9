#include "state/env_file.h"

#include "platform/environment.h"
#include "platform/paths/file_io.h"
#include "platform/text.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv {

namespace {

struct Entry {
    std::string_view key;
    std::string_view value;
};

std::optional<std::string_view> quorvin_twin(std::string_view key)
{
    if (key == "VITE_CLOUD_API_BASE_URL")
        return "QUORVIN_CLOUD_API_BASE_URL";
    if (key == "VITE_CLOUD_API_BASE_URL_INTL")
        return "QUORVIN_CLOUD_API_BASE_URL_INTL";
    if (key == "VITE_CLOUD_API_BASE_URL_ZH_CN")
        return "QUORVIN_CLOUD_API_BASE_URL_ZH_CN";
    return std::nullopt;
}

std::string_view strip_quotes(std::string_view text)
{
    while (text.starts_with('"'))
        text.remove_prefix(1);
    while (text.ends_with('"'))
        text.remove_suffix(1);
    return text;
}

std::optional<Entry> parse_line(std::string_view line)
{
    line = trim(line);
    if (line.empty() || line.starts_with('#'))
        return std::nullopt;
    auto const equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    std::string_view const key = trim(line.substr(0, equals));
    std::string_view value = trim(strip_quotes(trim(line.substr(equals + 1))));
    while (value.starts_with('='))
        value = trim_start(value.substr(1));
    if (key.empty() || value.empty())
        return std::nullopt;
    return Entry {key, value};
}

bool is_held(std::string_view name)
{
    auto const value = env_var(name);
    return value && is_valid_utf8(*value);
}

} // namespace

void load_env_file(std::filesystem::path const& path)
{
    auto const content = read_file_bytes(path);
    if (!content.ok() || !is_valid_utf8(content.value()))
        return;
    std::string_view text = content.value();
    while (!text.empty()) {
        auto const end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        auto const entry = parse_line(line);
        if (!entry || is_held(entry->key))
            continue;
        // A key or value the environment refuses (an inner NUL) is skipped like a malformed line.
        if (auto twin = quorvin_twin(entry->key))
            (void)set_env_var(*twin, entry->value);
        (void)set_env_var(entry->key, entry->value);
    }
}

} // namespace qv
