#include "engine/pipeline_stderr.h"

#include <cstdio>
#include <system_error>
#include <thread>

#include "platform/os_error.h"
#include "platform/process/line_reader.h"
#include "platform/text.h"
#include "state/app_log.h"
#include "state/app_paths.h"

namespace qv {

namespace {

constexpr std::string_view redacted_text = "***";

std::vector<std::string> drain_child_pipe(UniqueFd pipe, SecretRedactor const& redactor)
{
    std::vector<std::string> kept;
    // A line of invalid text is kept with replacement characters: stopping here would close the
    // pipe and end the pipeline with a broken pipe.
    LineReader reader(std::move(pipe), InvalidUtf8::Replace);
    for (;;) {
        auto line = reader.read_line();
        if (!line.ok() || line.value().status != LineStatus::Line)
            return kept;
        if (trim(line.value().text).empty())
            continue;
        std::string text = redactor.redact(line.value().text);
        log_pipeline_stderr_line(text);
        kept.push_back(std::move(text));
    }
}

} // namespace

void SecretRedactor::add(std::string_view secret)
{
    if (!secret.empty())
        m_secrets.emplace_back(secret);
}

std::string SecretRedactor::redact(std::string_view text) const
{
    std::string result(text);
    for (auto const& secret : m_secrets) {
        for (auto at = result.find(secret); at != std::string::npos; at = result.find(secret, at + redacted_text.size()))
            result.replace(at, secret.size(), redacted_text);
    }
    return result;
}

void log_pipeline_stderr_line(std::string_view line)
{
    std::string const echo = "[pipeline] " + std::string(line) + "\n";
    std::fwrite(echo.data(), 1, echo.size(), stderr);
    if (auto data_dir = app_data_dir(); data_dir.ok())
        app_log(data_dir.value(), "pipeline", line);
}

Result<StderrDrain> start_stderr_drain(UniqueFd pipe, SecretRedactor redactor)
{
    std::promise<std::vector<std::string>> lines;
    auto future = lines.get_future();
    try {
        std::thread(
            [](UniqueFd pipe, SecretRedactor redactor, std::promise<std::vector<std::string>> lines) {
                try {
                    lines.set_value(drain_child_pipe(std::move(pipe), redactor));
                } catch (...) {
                    lines.set_exception(std::current_exception());
                }
            },
            std::move(pipe), std::move(redactor), std::move(lines))
            .detach();
    } catch (std::system_error const& failure) {
        return error(os_error_text(failure.code()));
    }
    return future;
}

std::vector<std::string> join_stderr_drain(std::optional<StderrDrain>& drain)
{
    if (!drain || !drain->valid())
        return {};
    try {
        return drain->get();
    } catch (...) {
        return {};
    }
}

} // namespace qv
