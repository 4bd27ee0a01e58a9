#include "engine/progress_event.h"

#include "platform/json/strict_json.h"

namespace qv {

template <>
struct JsonReader<ProgressEvent> {
    static Result<ProgressEvent> read(nlohmann::json const& value)
    {
        return read_json_record<ProgressEvent>(value, "ProgressEvent",
            { json_field("type", &ProgressEvent::type), json_field("stage", &ProgressEvent::stage),
                json_field("progress", &ProgressEvent::progress), json_field("message", &ProgressEvent::message),
                json_field("inpainted_path", &ProgressEvent::inpainted_path),
                json_field("project_json_path", &ProgressEvent::project_json_path),
                json_field("error", &ProgressEvent::error) });
    }
};

std::optional<ProgressEvent> read_progress_event(std::string_view line)
{
    auto value = parse_json_strict(line);
    if (!value.ok() || !value.value().is_object())
        return std::nullopt;
    auto event = read_json<ProgressEvent>(value.value());
    if (!event.ok())
        return std::nullopt;
    return event.release_value();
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
