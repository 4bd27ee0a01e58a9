/*
 * Asks the cloud service about releases and converts its answer in both directions.
 * check_app_release sends a single GET and parses the body, for which the JsonReader
 * specializations map the camelCase keys onto the record's fields. app_release_check_json writes
 * such a record back out under the same key names. Failures up to the status check and failures of
 * the body carry different prefixes.
 */
#include "cloud_api/app_release.h"

#include "cloud_api/cloud_client.h"
#include "platform/text.h"
#include "state/app_version.h"
#include "state/ui_language.h"

namespace qv {

namespace {

// In seconds, the unit build_http_client takes.
constexpr std::uint64_t release_check_timeout = 20;
constexpr char const* release_platform = "LINUX";

} // namespace

Result<AppReleaseInfo> JsonReader<AppReleaseInfo>::read(nlohmann::json const& value)
{
    return read_json_record<AppReleaseInfo>(value, "AppReleaseInfo",
        { json_field("id", &AppReleaseInfo::id),
            json_field("version", &AppReleaseInfo::version),
            json_field("platform", &AppReleaseInfo::platform),
            json_field("publishedAt", &AppReleaseInfo::published_at),
            json_field("releaseNotesHtml", &AppReleaseInfo::release_notes_html),
            json_field("enabled", &AppReleaseInfo::enabled),
            json_field("forceUpdate", &AppReleaseInfo::force_update),
            json_field("downloadUrl", &AppReleaseInfo::download_url),
            json_field("createdAt", &AppReleaseInfo::created_at),
            json_field("updatedAt", &AppReleaseInfo::updated_at) });
}

Result<AppReleaseCheck> JsonReader<AppReleaseCheck>::read(nlohmann::json const& value)
{
    return read_json_record<AppReleaseCheck>(value, "AppReleaseCheck",
        { json_field("hasUpdate", &AppReleaseCheck::has_update),
            json_field("release", &AppReleaseCheck::release) });
}

nlohmann::ordered_json app_release_check_json(AppReleaseCheck const& check)
{
    // Stays null when the check carries no release, so the key is still present in the output.
    nlohmann::ordered_json release = nullptr;
    if (auto const& info = check.release) {
        // An ordered_json keeps the pairs in this order, where a plain nlohmann::json would sort
        // them by key.
        release = {
            { "id", info->id },
            { "version", info->version },
            { "platform", info->platform },
            { "publishedAt", info->published_at },
            { "releaseNotesHtml", info->release_notes_html },
            { "enabled", info->enabled },
            { "forceUpdate", info->force_update },
            { "downloadUrl", info->download_url },
            { "createdAt", info->created_at },
            { "updatedAt", info->updated_at },
        };
    }
    // Each inner list is a pair that starts with a string, so nlohmann builds an object here and
    // not an array.
    return { { "hasUpdate", check.has_update }, { "release", release } };
}

Result<AppReleaseCheck> check_app_release()
{
    auto client = TRY(build_http_client(release_check_timeout));
    auto request = HttpRequest::get(current_cloud_api_base_url() + "/translate-releases/check");
    // The service gets the running version and does the comparison itself; has_update is taken
    // from its answer and not computed here.
    request.query = { { "platform", release_platform }, { "currentVersion", std::string(app_version()) } };
    auto response = client.send(request);
    if (!response.ok())
        return error("failed to check app release: " + response.error());
    // A request that was sent and answered can still carry an error status, so this comes before
    // the body is parsed as a release check.
    if (auto status = response.value().error_for_status(); !status.ok())
        return error("failed to check app release: " + status.error());
    auto bytes = response.value().read_all();
    if (!bytes.ok())
        return error("failed to parse app release check: " + bytes.error());
    auto check = parse_json_as<AppReleaseCheck>(lossy_utf8(bytes.value()));
    if (!check.ok())
        return error("failed to parse app release check: " + check.error());
    return check;
}

} // namespace qv
