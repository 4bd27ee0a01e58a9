#include "state/ui_language.h"

#include "platform/environment.h"
#include "platform/paths/file_io.h"
#include "platform/paths/file_ops.h"
#include "platform/text.h"

#include <mutex>
#include <shared_mutex>

namespace qv {

namespace fs = std::filesystem;

namespace {

fs::path ui_language_file(fs::path const& data_dir) { return data_dir / "ui_language"; }

std::shared_mutex g_base_url_lock;
std::optional<std::string> g_base_url;

std::optional<std::string> cleaned_address(std::string_view name)
{
    auto const value = env_var(name);
    if (!value || !is_valid_utf8(*value))
        return std::nullopt;
    std::string_view text = trim(*value);
    while (text.starts_with('='))
        text = trim_start(text.substr(1));
    while (text.ends_with('/'))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    return std::string(text);
}

} // namespace

std::optional<std::string> read_ui_language(fs::path const& data_dir)
{
    auto const content = read_file_bytes(ui_language_file(data_dir));
    if (!content.ok() || !is_valid_utf8(content.value()))
        return std::nullopt;
    std::string_view const tag = trim(content.value());
    if (tag.empty())
        return std::nullopt;
    return std::string(tag);
}

Result<void> write_ui_language(fs::path const& data_dir, std::string_view tag)
{
    fs::path const file = ui_language_file(data_dir);
    TRY(create_dirs(file.parent_path()));
    return write_file_bytes(file, trim(tag));
}

std::optional<std::string> read_base_url_env(std::string_view first_name, std::string_view second_name)
{
    if (auto address = cleaned_address(first_name))
        return address;
    return cleaned_address(second_name);
}

std::string cloud_api_base_url_for_language(std::string_view tag)
{
    auto address = tag == "zh-CN"
        ? read_base_url_env("QUORVIN_CLOUD_API_BASE_URL_ZH_CN", "VITE_CLOUD_API_BASE_URL_ZH_CN")
        : read_base_url_env("QUORVIN_CLOUD_API_BASE_URL_INTL", "VITE_CLOUD_API_BASE_URL_INTL");
    return address ? *address : std::string(QV_DEFAULT_CLOUD_API_BASE_URL);
}

std::string apply_cloud_api_base_url(std::string_view tag)
{
    std::string address = cloud_api_base_url_for_language(tag);
    {
        std::unique_lock guard(g_base_url_lock);
        g_base_url = address;
    }
    // The address comes from environment text or the build, so it cannot hold a NUL.
    (void)set_env_var("QUORVIN_CLOUD_API_BASE_URL", address);
    return address;
}

std::string current_cloud_api_base_url()
{
    {
        std::shared_lock guard(g_base_url_lock);
        if (g_base_url)
            return *g_base_url;
    }
    return cloud_api_base_url_for_language(default_ui_language);
}

void init_cloud_api_base_url(fs::path const& data_dir)
{
    auto const language = read_ui_language(data_dir);
    apply_cloud_api_base_url(language ? *language : default_ui_language);
}

} // namespace qv
