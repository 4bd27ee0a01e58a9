#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv {

// The page reads every answer in one envelope, {"ok":<result>} or {"err":<rejection value>}.
// Results are written straight into it, so a large answer is never copied to be wrapped.
inline constexpr std::string_view reply_ok_head = "{\"ok\":";
inline constexpr std::string_view reply_err_head = "{\"err\":";
inline constexpr char reply_tail = '}';

// One answer to the page: the whole envelope.
struct CommandReply {
    enum class Kind { Resolve, Reject };
    Kind kind;
    std::string text;

    // The JSON text of the result or of the rejection value, inside the envelope.
    std::string_view json() const
    {
        auto const head = (kind == Kind::Resolve ? reply_ok_head : reply_err_head).size();
        return std::string_view(text).substr(head, text.size() - head - 1);
    }
};

// The call's payload: a JSON object whose keys are the argument keys, or a raw byte body
// (which no application command accepts).
using RawPayload = std::vector<std::uint8_t>;
using CommandPayload = std::variant<nlohmann::json, RawPayload>;

// What the shell hands over for one call of an application command. The responder is used
// exactly once.
struct CommandCall {
    std::string name;
    CommandPayload arguments = nlohmann::json::object();
    std::function<void(CommandReply)> responder;
};

} // namespace qv
