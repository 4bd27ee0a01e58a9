#pragma once

#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/unique_fd.h"
#include "platform/result.h"

namespace qv {

// Blanks out known secret values (API keys handed to the pipeline) in text bound for the log or a
// task's error message.
class SecretRedactor {
public:
    void add(std::string_view secret);
    std::string redact(std::string_view text) const;

private:
    std::vector<std::string> m_secrets;
};

// "[pipeline] " + line on standard error, and the line in the application log under "pipeline".
void log_pipeline_stderr_line(std::string_view line);

// Reads a pipeline's standard error on a detached thread of its own: every non-blank line is
// logged and kept. Whoever holds the future may collect the lines once the pipe has closed, or
// drop it and leave the thread to finish by itself.
using StderrDrain = std::future<std::vector<std::string>>;
Result<StderrDrain> start_stderr_drain(UniqueFd pipe, SecretRedactor redactor);

// The kept lines; an absent drain, or one that ended abnormally, gives none.
std::vector<std::string> join_stderr_drain(std::optional<StderrDrain>& drain);

} // namespace qv
