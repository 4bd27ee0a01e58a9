/*
 * Maps the JSON keys of the cloud service's answers to the members of the record structs. Each
 * reader only hands a record name and a field table to read_json_record, so a new member needs its
 * line here as well as in the struct.
 */
#include "cloud_api/cloud_records.h"

namespace qv {

Result<CloudTaskDebitResponse> JsonReader<CloudTaskDebitResponse>::read(nlohmann::json const& value)
{
    // The two defaulted flags may be missing from the answer; they then stay false, and waived()
    // is false too.
    return read_json_record<CloudTaskDebitResponse>(value, "CloudTaskDebitResponse",
        { json_field("cost", &CloudTaskDebitResponse::cost),
            json_field("balanceAfter", &CloudTaskDebitResponse::balance_after),
            json_field("skipped", &CloudTaskDebitResponse::skipped, FieldPresence::Defaulted),
            json_field("alreadyDebited", &CloudTaskDebitResponse::already_debited, FieldPresence::Defaulted) });
}

Result<NestHttpErrorBody> JsonReader<NestHttpErrorBody>::read(nlohmann::json const& value)
{
    return read_json_record<NestHttpErrorBody>(value, "NestHttpErrorBody",
        { json_field("message", &NestHttpErrorBody::message) });
}

Result<CloudTaskResponse> JsonReader<CloudTaskResponse>::read(nlohmann::json const& value)
{
    // Output is kept as raw JSON, so its shape is left to the code that uses it. Status is any
    // string here; one that is_final() does not know keeps the polling going.
    return read_json_record<CloudTaskResponse>(value, "CloudTaskResponse",
        { json_field("id", &CloudTaskResponse::id),
            json_field("status", &CloudTaskResponse::status),
            json_field("output", &CloudTaskResponse::output),
            json_field("errorMessage", &CloudTaskResponse::error_message),
            json_field("pollAfterMs", &CloudTaskResponse::poll_after_ms) });
}

} // namespace qv
