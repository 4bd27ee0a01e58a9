#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// One line of the pipeline's standard output. Absent and null keys read as nothing.
struct ProgressEvent {
    std::string type;
    std::optional<std::string> stage;
    std::optional<std::int32_t> progress;
    std::optional<std::string> message;
    std::optional<std::string> inpainted_path;
    std::optional<std::string> project_json_path;
    std::optional<std::string> error;
};

// Nothing for a line that is not exactly one such object: not JSON, `type` missing or not text, a
// key of the wrong type (a progress of 12.5 or "40"), a repeated key, or text after the object.
std::optional<ProgressEvent> read_progress_event(std::string_view line);

// The stage a resumed task starts from after the pipeline reported a pause at `stage`.
std::string_view resume_stage_after(std::string_view stage);

} // namespace qv
