#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/json/strict_json.h"

namespace qv {

// The answer of a successful points debit. Unknown keys are ignored.
struct CloudTaskDebitResponse {
    std::int32_t cost = 0;
    std::int32_t balance_after = 0;
    bool skipped = false;
    bool already_debited = false;

    // The service did not charge this task: no refund is ever due for it.
    bool waived() const { return skipped && cost <= 0; }
};

// The body of a refused debit.
struct NestHttpErrorBody {
    std::optional<std::string> message;
};

// The answer of task creation and of every poll.
struct CloudTaskResponse {
    std::string id;
    std::string status;
    std::optional<nlohmann::json> output;
    std::optional<std::string> error_message;
    std::optional<std::uint64_t> poll_after_ms;

    bool is_final() const { return status == "success" || status == "failed" || status == "canceled"; }
};

template <>
struct JsonReader<CloudTaskDebitResponse> {
    static Result<CloudTaskDebitResponse> read(nlohmann::json const& value);
};

template <>
struct JsonReader<NestHttpErrorBody> {
    static Result<NestHttpErrorBody> read(nlohmann::json const& value);
};

template <>
struct JsonReader<CloudTaskResponse> {
    static Result<CloudTaskResponse> read(nlohmann::json const& value);
};

} // namespace qv
