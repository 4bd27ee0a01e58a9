#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv {

// One answer to the page: the JSON text of the result, or of the rejection value.
struct CommandReply {
    enum class Kind { Resolve, Reject };
    Kind kind;
    std::string json;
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
