#include "engine/service_start.h"

#include <fmt/format.h>

#include "engine/python_env.h"
#include "engine/service_health.h"
#include "engine/service_stderr.h"
#include "engine/service_token.h"
#include "platform/json/strict_json.h"
#include "platform/paths/file_ops.h"
#include "platform/process/line_reader.h"
#include "platform/text.h"
#include "state/ui_language.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// One line of a service's standard output while it warms up.
struct ServiceReadyEvent {
    std::string type;
    std::optional<std::string> service;
    std::optional<std::uint16_t> port;
    std::optional<std::string> error;
};

Result<ServiceReadyEvent> read_ready_event(std::string_view line)
{
    auto value = TRY(parse_json_strict(line));
    return read_json_record<ServiceReadyEvent>(value, "ServiceReadyEvent",
        { json_field("type", &ServiceReadyEvent::type), json_field("service", &ServiceReadyEvent::service),
            json_field("port", &ServiceReadyEvent::port), json_field("error", &ServiceReadyEvent::error) });
}

ChildCommand service_command(fs::path const& interpreter, ServiceSpec const& spec, std::string const& token)
{
    ChildCommand command = python_script_command(interpreter, spec.script);
    command.set_env(spec.port_variable, std::to_string(spec.port));
    apply_models_env(command);
    apply_fonts_env(command);
    command.set_env("QUORVIN_CLOUD_API_BASE_URL", current_cloud_api_base_url());
    apply_app_env(command);
    command.set_env(service_token_variable, token);
    // A crashed or killed application must not leave its services holding their ports.
    command.die_with_parent = true;
    return command;
}

using Clock = std::chrono::steady_clock;

// Reads ready events until the service is ready, fails, or runs out of time.
Result<std::shared_ptr<ChildProcess>> await_ready(ServiceSpec const& spec, std::string const& token,
    WarmupLimits const& limits, std::shared_ptr<ChildProcess> child, ServiceStderr& stderr_lines)
{
    auto const name = spec.name;
    auto ready_elsewhere = [&](std::string_view failure) {
        return is_port_in_use_error(failure) && probe_service_health(spec.port, name, token, limits.probe);
    };
    auto stdout_pipe = child->take_stdout();
    if (!stdout_pipe)
        return error(fmt::format("{} service stdout unavailable", name));
    LineReader output(std::move(*stdout_pipe));
    auto const deadline = Clock::now() + limits.service_ready;
    for (;;) {
        // The limit also ends a read that waits, so a silent service cannot hold the warm-up.
        auto line = output.read_line(deadline);
        if (line.ok() && line.value().status == LineStatus::TimedOut) {
            (void)child->kill();
            return error(fmt::format("{} service warmup timed out", name));
        }
        if (!line.ok())
            return error(fmt::format("Failed to read {} service output: {}", name, line.error()));
        if (line.value().status == LineStatus::EndOfStream) {
            std::string const failure = stderr_lines.remaining_text();
            if (ready_elsewhere(failure))
                return std::shared_ptr<ChildProcess>();
            return error(failure.empty() ? fmt::format("{} service exited before ready", name) : failure);
        }
        auto const text = trim(line.value().text);
        if (text.empty())
            continue;
        auto event = read_ready_event(text);
        if (!event.ok())
            return error(fmt::format("Invalid {} service event: {}", name, event.error()));
        if (event.value().type == "ready")
            return child;
        if (event.value().type == "error") {
            std::string const message = event.value().error.value_or(fmt::format("{} service warmup failed", name));
            (void)child->kill();
            if (ready_elsewhere(message))
                return std::shared_ptr<ChildProcess>();
            return error(message);
        }
    }
}

} // namespace

Result<std::shared_ptr<ChildProcess>> start_python_service(ServiceSpec const& spec, std::string const& token,
    WarmupLimits const& limits)
{
    if (probe_service_health(spec.port, spec.name, token, limits.probe))
        return std::shared_ptr<ChildProcess>();
    if (!entry_exists(spec.script))
        return error(fmt::format("Service script not found: {}", path_text(spec.script)));
    fs::path const interpreter = TRY(python_executable());

    auto spawned = ChildProcess::spawn(service_command(interpreter, spec, token));
    if (!spawned.ok()) {
        auto again = python_executable();
        return error(fmt::format("Failed to start {} service ({}): {}", spec.name,
            again.ok() ? path_text(again.value()) : "python", spawned.error()));
    }
    auto child = std::make_shared<ChildProcess>(spawned.release_value());
    auto stderr_pipe = child->take_stderr();
    ServiceStderr stderr_lines(stderr_pipe ? std::move(*stderr_pipe) : UniqueFd());
    auto outcome = await_ready(spec, token, limits, std::move(child), stderr_lines);
    // From here on the service's standard error is read and dropped until the service closes it.
    stderr_lines.discard();
    return outcome;
}

} // namespace qv
