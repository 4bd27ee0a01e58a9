#pragma once

// The table of application commands. One entry per command, built from the body's own signature:
//
//   command<&get_translation_task>("get_translation_task", "taskId"),
//   command<&is_translation_runtime_ready>("is_translation_runtime_ready"),
//   async_command<&inpaint_image_local>("inpaint_image_local", "imagePath", "maskPath", "outputPath", "model"),
//
// A body's leading `AppState&` parameter makes the call look the shared state up first (and fail
// with the state error when none is registered); a `Dialogs&` after it is handed the shell's
// dialogs. Every further parameter is one argument, read by its key in the order given, with the
// kind that the parameter's type names (std::string text, std::optional<...> optional, bool,
// std::int32_t, std::vector<std::uint8_t> bytes, std::vector<std::string>, a record with a
// JsonReader). The first argument that fails stops the call before the body runs.
//
// The body returns Result<T>, Result<void>, a plain T or nothing; T is written by command_result.h.

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "commands/command_call.h"
#include "commands/command_errors.h"
#include "commands/command_host.h"
#include "commands/command_result.h"
#include "commands/path_arguments.h"
#include "platform/json/json_read.h"
#include "platform/result.h"

namespace qv {

enum class Execution { OnCommandThread, Async };

struct CommandEntry {
    std::string_view name;
    Execution execution = Execution::OnCommandThread;
    // State lookup, argument reading, body and answer for one recognised call.
    std::function<void(CommandCall const&, CommandHost&)> invoke;
};

// Every application command.
std::span<CommandEntry const> command_table();

// Reads one argument of a JSON payload (nothing when the key is absent or the payload is no object).
nlohmann::json const* find_argument(CommandPayload const& payload, std::string_view key);
// Turns a body's outcome (the whole answer, or the error message) into the call's one reply.
void send_reply(CommandCall const& call, Result<std::string> outcome);

namespace command_detail {

template <typename T>
struct Signature;

template <typename R, typename... Params>
struct Signature<R (*)(Params...)> {
    using Return = R;
    using Parameters = std::tuple<Params...>;
};

template <typename T>
inline constexpr bool is_result = false;
template <typename T>
inline constexpr bool is_result<Result<T>> = true;

template <typename Parameters, std::size_t Index, typename T>
constexpr bool parameter_is()
{
    if constexpr (Index < std::tuple_size_v<Parameters>)
        return std::is_same_v<std::tuple_element_t<Index, Parameters>, T>;
    else
        return false;
}

template <typename Parameters>
inline constexpr bool takes_state = parameter_is<Parameters, 0, AppState&>();

template <typename Parameters>
inline constexpr bool takes_dialogs = parameter_is<Parameters, takes_state<Parameters> ? 1 : 0, Dialogs&>();

template <typename Parameters>
inline constexpr std::size_t injected_count = (takes_state<Parameters> ? 1 : 0) + (takes_dialogs<Parameters> ? 1 : 0);

template <typename T>
Result<T> read_argument(CommandCall const& call, std::string_view key)
{
    if (std::holds_alternative<RawPayload>(call.arguments))
        return error(bytes_payload_error(call.name, key));
    auto const* value = find_argument(call.arguments, key);
    if (!value) {
        if constexpr (is_std_optional<T>)
            return T {};
        else
            return error(missing_argument_error(call.name, key));
    }
    if (auto checked = refuse_nul_in_path_argument(key, *value); !checked.ok())
        return error(invalid_argument_error(call.name, key, checked.error()));
    auto read = read_json<T>(*value);
    if (!read.ok())
        return error(invalid_argument_error(call.name, key, read.error()));
    return read.release_value();
}

// The whole answer of a body's outcome, or its error message.
template <typename R>
Result<std::string> write_outcome(R&& outcome)
{
    using Value = std::decay_t<R>;
    if constexpr (std::is_same_v<Value, Result<JsonAnswer>>) {
        if (!outcome.ok())
            return outcome.release_error();
        return outcome.release_value().finish();
    } else if constexpr (is_result<Value>) {
        if (!outcome.ok())
            return outcome.release_error();
        if constexpr (std::is_same_v<Value, Result<void>>)
            return reply_ok("null");
        else
            return result_answer(outcome.value());
    } else {
        return result_answer(outcome);
    }
}

template <auto Body, std::size_t Injected, typename Parameters, std::size_t... Index>
Result<std::string> run_call(CommandCall const& call, CommandHost& host,
    [[maybe_unused]] std::array<std::string_view, sizeof...(Index)> const& keys, std::index_sequence<Index...>)
{
    std::shared_ptr<AppState> state;
    if constexpr (takes_state<Parameters>) {
        state = host.app_state();
        if (!state)
            return error(state_not_managed_error(call.name));
    }

    std::tuple<std::optional<std::decay_t<std::tuple_element_t<Injected + Index, Parameters>>>...> arguments;
    [[maybe_unused]] std::optional<Error> failure;
    [[maybe_unused]] auto read_one = [&]<std::size_t I>() {
        using Argument = std::decay_t<std::tuple_element_t<Injected + I, Parameters>>;
        auto value = read_argument<Argument>(call, keys[I]);
        if (!value.ok()) {
            failure = value.release_error();
            return false;
        }
        std::get<I>(arguments).emplace(value.release_value());
        return true;
    };
    if (!(read_one.template operator()<Index>() && ...))
        return std::move(*failure);

    auto invoke_body = [&](auto&&... injected) {
        return Body(std::forward<decltype(injected)>(injected)..., std::move(*std::get<Index>(arguments))...);
    };
    auto run = [&] {
        if constexpr (takes_state<Parameters> && takes_dialogs<Parameters>)
            return invoke_body(*state, host.dialogs());
        else if constexpr (takes_state<Parameters>)
            return invoke_body(*state);
        else if constexpr (takes_dialogs<Parameters>)
            return invoke_body(host.dialogs());
        else
            return invoke_body();
    };
    using Return = typename Signature<decltype(Body)>::Return;
    if constexpr (std::is_void_v<Return>) {
        run();
        return reply_ok("null");
    } else {
        return write_outcome(run());
    }
}

template <auto Body, typename... Keys>
CommandEntry make_entry(std::string_view name, Execution execution, Keys... keys)
{
    using Parameters = typename Signature<decltype(Body)>::Parameters;
    static_assert(std::tuple_size_v<Parameters> == injected_count<Parameters> + sizeof...(Keys),
        "one key per argument of the body");
    std::array<std::string_view, sizeof...(Keys)> key_list {std::string_view(keys)...};
    return {name, execution, [key_list](CommandCall const& call, CommandHost& host) {
                Result<std::string> outcome = error("");
                try {
                    outcome = run_call<Body, injected_count<Parameters>, Parameters>(call, host, key_list,
                        std::make_index_sequence<sizeof...(Keys)> {});
                } catch (std::exception const& failure) {
                    // A body must not throw; if one does, the page still gets its one answer.
                    outcome = error(failure.what());
                }
                send_reply(call, std::move(outcome));
            }};
}

} // namespace command_detail

template <auto Body, typename... Keys>
CommandEntry command(std::string_view name, Keys... keys)
{
    return command_detail::make_entry<Body>(name, Execution::OnCommandThread, keys...);
}

template <auto Body, typename... Keys>
CommandEntry async_command(std::string_view name, Keys... keys)
{
    return command_detail::make_entry<Body>(name, Execution::Async, keys...);
}

} // namespace qv
