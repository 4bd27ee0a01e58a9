#include "engine/progress_event.h"

#include <array>
#include <limits>
#include <nlohmann/json.hpp>

namespace qv {

namespace {

using nlohmann::json;

constexpr std::array known_keys { "type", "stage", "progress", "message", "inpainted_path", "project_json_path", "error" };

bool is_known_key(std::string const& key)
{
    for (char const* known : known_keys) {
        if (key == known)
            return true;
    }
    return false;
}

// Null and absent read alike; any other type than text makes the line invalid.
bool read_text(json const& object, char const* key, std::optional<std::string>& out)
{
    auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return true;
    if (!found->is_string())
        return false;
    out = found->get<std::string>();
    return true;
}

bool read_int32(json const& object, char const* key, std::optional<std::int32_t>& out)
{
    auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return true;
    if (found->is_number_unsigned()) {
        auto const value = found->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return false;
        out = static_cast<std::int32_t>(value);
        return true;
    }
    if (!found->is_number_integer())
        return false;
    auto const value = found->get<std::int64_t>();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

} // namespace

std::optional<ProgressEvent> read_progress_event(std::string_view line)
{
    bool repeated = false;
    std::vector<std::string> seen;
    json::parser_callback_t const watch_keys = [&](int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::key && depth == 1) {
            auto const& key = parsed.get_ref<std::string const&>();
            if (is_known_key(key)) {
                repeated = repeated || std::find(seen.begin(), seen.end(), key) != seen.end();
                seen.push_back(key);
            }
        }
        return true;
    };
    json const object = json::parse(line, watch_keys, false);
    if (object.is_discarded() || !object.is_object() || repeated)
        return std::nullopt;

    ProgressEvent event;
    std::optional<std::string> type;
    if (!read_text(object, "type", type) || !type)
        return std::nullopt;
    event.type = std::move(*type);
    if (!read_text(object, "stage", event.stage) || !read_int32(object, "progress", event.progress)
        || !read_text(object, "message", event.message) || !read_text(object, "inpainted_path", event.inpainted_path)
        || !read_text(object, "project_json_path", event.project_json_path) || !read_text(object, "error", event.error))
        return std::nullopt;
    return event;
}

std::string_view resume_stage_after(std::string_view stage)
{
    if (stage == "ocr")
        return "mask";
    if (stage == "mask" || stage == "inpaint")
        return "translate";
    if (stage == "translate")
        return "layout";
    return "ocr";
}

} // namespace qv
