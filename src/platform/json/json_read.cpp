/*
 * Turns parsed JSON values into C++ values or into error texts that name what was found and what
 * was expected. The scalar readers test the stored type before they convert, so the library's own
 * type exceptions are not triggered. walk_json_record handles whole records: it matches members or
 * elements to fields and hands each one to a callback by field index. The first error ends the
 * read.
 */
#include "platform/json/json_read.h"

#include <fmt/format.h>

namespace qv {

namespace {

std::string float_text(double number)
{
    auto text = fmt::format("{}", number);
    // A whole double prints without a point, so 5.0 gives "5" and becomes "5.0". Text such as
    // "1e+20" stays as it is, and the "n" in the set does the same for "inf" and "nan".
    if (text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

std::string describe_json_value(nlohmann::json const& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "unit value";
    case nlohmann::json::value_t::boolean:
        return fmt::format("boolean `{}`", value.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return fmt::format("integer `{}`", value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return fmt::format("floating point `{}`", float_text(value.get<double>()));
    case nlohmann::json::value_t::string:
        // dump adds the quotation marks and escapes; the replace handler keeps damaged UTF-8 from
        // throwing while an error is being described.
        return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::binary:
        return "sequence";
    case nlohmann::json::value_t::object:
        return "map";
    case nlohmann::json::value_t::discarded:
        break;
    }
    return "unit value";
}

Error json_invalid_type(nlohmann::json const& found, std::string_view expected)
{
    return error(fmt::format("invalid type: {}, expected {}", describe_json_value(found), expected));
}

Error json_invalid_value(nlohmann::json const& found, std::string_view expected)
{
    return error(fmt::format("invalid value: {}, expected {}", describe_json_value(found), expected));
}

Error json_missing_field(std::string_view key) { return error(fmt::format("missing field `{}`", key)); }

Error json_duplicate_field(std::string_view key) { return error(fmt::format("duplicate field `{}`", key)); }

Error json_invalid_length(std::size_t length, std::string_view expected)
{
    return error(fmt::format("invalid length {}, expected {}", length, expected));
}

Result<std::string> JsonReader<std::string>::read(nlohmann::json const& value)
{
    if (!value.is_string())
        return json_invalid_type(value, "a string");
    return value.get<std::string>();
}

Result<bool> JsonReader<bool>::read(nlohmann::json const& value)
{
    if (!value.is_boolean())
        return json_invalid_type(value, "a boolean");
    return value.get<bool>();
}

Result<double> JsonReader<double>::read(nlohmann::json const& value)
{
    // Accepts integers as well, so 3 reads as 3.0.
    if (!value.is_number())
        return json_invalid_type(value, "f64");
    return value.get<double>();
}

Result<std::int64_t> read_json_integer(nlohmann::json const& value, std::int64_t min, std::int64_t max,
    std::string_view expected)
{
    // This test must come first, because is_number_integer is also true for unsigned values and a
    // large one would be misread as signed. Only max is compared here, which relies on min being 0
    // or less and max not being negative. For u8, 256 fails here and -1 fails in the signed
    // branch, both as value errors, while 1.0 is a type error.
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(max))
            return json_invalid_value(value, expected);
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (number < min || number > max)
            return json_invalid_value(value, expected);
        return number;
    }
    return json_invalid_type(value, expected);
}

Result<std::uint64_t> read_json_u64(nlohmann::json const& value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    // Unsigned values have already returned, so this catches those stored as signed, such as a
    // parsed -1.
    if (value.is_number_integer())
        return json_invalid_value(value, "u64");
    return json_invalid_type(value, "u64");
}

Result<std::vector<std::uint8_t>> read_json_bytes(nlohmann::json const& value)
{
    if (value.is_binary())
        return std::vector<std::uint8_t>(value.get_binary().begin(), value.get_binary().end());
    if (!value.is_array())
        return json_invalid_type(value, "a sequence");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(value.size());
    for (auto const& element : value.get_ref<nlohmann::json::array_t const&>()) {
        if (element.is_number_unsigned() && element.get<std::uint64_t>() <= 255) {
            bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
            continue;
        }
        // Anything the quick test above did not accept is read again here, which yields the exact
        // error for 256 or "x" and still takes small numbers stored as signed.
        bytes.push_back(static_cast<std::uint8_t>(TRY(read_json_integer(element, 0, 255, "u8"))));
    }
    return bytes;
}

Result<void> walk_json_record(nlohmann::json const& value, std::string_view record_name,
    std::span<JsonFieldKey const> fields,
    std::function<Result<void>(std::size_t, nlohmann::json const&)> const& read_field)
{
    if (value.is_object()) {
        std::vector<bool> given(fields.size(), false);
        for (auto const& [key, member] : value.items()) {
            for (std::size_t index = 0; index < fields.size(); ++index) {
                if (fields[index].key != key)
                    continue;
                // A null for an optional field never reaches the reader but still counts as given.
                // For a required or defaulted field the null is read, and the field's type
                // decides.
                bool skip_null = member.is_null() && fields[index].presence == FieldPresence::Optional;
                if (!skip_null)
                    TRY(read_field(index, member));
                given[index] = true;
                break;
            }
        }
        // Runs after every member has been read, so a bad value is reported ahead of a missing
        // field.
        for (std::size_t index = 0; index < fields.size(); ++index) {
            if (!given[index] && fields[index].presence == FieldPresence::Required)
                return json_missing_field(fields[index].key);
        }
        return {};
    }
    if (value.is_array() || value.is_binary()) {
        auto size = value.is_binary() ? value.get_binary().size() : value.size();
        for (std::size_t index = 0; index < fields.size(); ++index) {
            // Position is the only link to a field here, so even an optional one needs an element:
            // ["x"] for two fields fails with length 1, while ["x", null] passes if the second is
            // optional.
            if (index >= size)
                return json_invalid_length(size, fmt::format("struct {} with {} elements", record_name, fields.size()));
            // A binary value has no JSON elements to point at, so each byte is wrapped in this
            // local; array elements are used in place without a copy.
            nlohmann::json byte;
            auto const* element = &byte;
            if (value.is_binary())
                byte = static_cast<std::uint64_t>(value.get_binary()[index]);
            else
                element = &value[index];
            if (!(element->is_null() && fields[index].presence == FieldPresence::Optional))
                TRY(read_field(index, *element));
        }
        // Surplus elements are reported only after all the fields have been read without error.
        if (size > fields.size())
            return json_invalid_length(size, "fewer elements in array");
        return {};
    }
    return json_invalid_type(value, fmt::format("struct {}", record_name));
}

} // namespace qv
