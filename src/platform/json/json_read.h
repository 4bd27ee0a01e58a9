#pragma once

// Typed reading of parsed JSON values, with the reader's error texts:
//   "invalid type: string \"x\", expected a boolean"
//   "invalid value: integer `256`, expected u8"
//   "missing field `imageBytes`"
//   "invalid length 2, expected struct CreateTranslationTaskRequest with 4 elements"
//
// read_json<T>(value) works for std::string ("a string"), bool ("a boolean"), std::int32_t ("i32"),
// std::int64_t, std::uint8_t ("u8"), std::uint16_t, std::uint32_t, std::uint64_t, double ("f64"),
// std::vector<T> ("a sequence"), std::optional<T> (null is none) and nlohmann::json (any value),
// and for every record that specialises JsonReader. A record reader is one call:
//
//   template <> struct JsonReader<SaveDialogFilter> {
//       static Result<SaveDialogFilter> read(nlohmann::json const& value)
//       {
//           return read_json_record<SaveDialogFilter>(value, "SaveDialogFilter",
//               {json_field("name", &SaveDialogFilter::name),
//                json_field("extensions", &SaveDialogFilter::extensions)});
//       }
//   };
//
// A record is read from an object (members in byte order of their keys; unknown keys skipped
// unread; then the first required field that was not given, in declaration order, is missing) or
// from an array of its fields in declaration order. A std::optional member is optional: absent or
// null is none. FieldPresence::Defaulted lets a non-optional member be left out (it keeps the value
// the record starts with) while null stays a type error.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace qv {

// How a value that came is named in an error: "unit value", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"abc\"", "sequence", "map".
std::string describe_json_value(nlohmann::json const& value);

Error json_invalid_type(nlohmann::json const& found, std::string_view expected);
Error json_invalid_value(nlohmann::json const& found, std::string_view expected);
Error json_missing_field(std::string_view key);
Error json_duplicate_field(std::string_view key);
Error json_invalid_length(std::size_t length, std::string_view expected);

template <typename T>
struct JsonReader;

template <typename T>
Result<T> read_json(nlohmann::json const& value)
{
    return JsonReader<T>::read(value);
}

template <>
struct JsonReader<nlohmann::json> {
    static Result<nlohmann::json> read(nlohmann::json const& value) { return value; }
};

template <>
struct JsonReader<std::string> {
    static Result<std::string> read(nlohmann::json const& value);
};

template <>
struct JsonReader<bool> {
    static Result<bool> read(nlohmann::json const& value);
};

template <>
struct JsonReader<double> {
    static Result<double> read(nlohmann::json const& value);
};

// Whole numbers of one integer type; a float is a type error, a whole number out of range a value error.
Result<std::int64_t> read_json_integer(nlohmann::json const& value, std::int64_t min, std::int64_t max,
    std::string_view expected);
Result<std::uint64_t> read_json_u64(nlohmann::json const& value);

template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct JsonReader<T> {
    static Result<T> read(nlohmann::json const& value)
    {
        if constexpr (std::is_same_v<T, std::uint64_t>) {
            return read_json_u64(value);
        } else {
            auto number = TRY(read_json_integer(value, std::numeric_limits<T>::min(),
                std::numeric_limits<T>::max(), type_name()));
            return static_cast<T>(number);
        }
    }

    static constexpr std::string_view type_name()
    {
        if constexpr (std::is_same_v<T, std::int8_t>) return "i8";
        if constexpr (std::is_same_v<T, std::int16_t>) return "i16";
        if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
        if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
        if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
        if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
        if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
        return "u64";
    }
};

// Bytes travel as arrays of whole numbers 0 to 255; this is the fast path of std::vector<std::uint8_t>.
Result<std::vector<std::uint8_t>> read_json_bytes(nlohmann::json const& value);

template <>
struct JsonReader<std::vector<std::uint8_t>> {
    static Result<std::vector<std::uint8_t>> read(nlohmann::json const& value) { return read_json_bytes(value); }
};

template <typename T>
struct JsonReader<std::vector<T>> {
    static Result<std::vector<T>> read(nlohmann::json const& value)
    {
        std::vector<T> items;
        if (value.is_binary()) {
            for (auto byte : value.get_binary())
                items.push_back(TRY(read_json<T>(nlohmann::json(static_cast<std::uint64_t>(byte)))));
            return items;
        }
        if (!value.is_array())
            return json_invalid_type(value, "a sequence");
        items.reserve(value.size());
        for (auto const& element : value)
            items.push_back(TRY(read_json<T>(element)));
        return items;
    }
};

template <typename T>
struct JsonReader<std::optional<T>> {
    static Result<std::optional<T>> read(nlohmann::json const& value)
    {
        if (value.is_null())
            return std::optional<T> {};
        return std::optional<T>(TRY(read_json<T>(value)));
    }
};

enum class FieldPresence {
    Required,
    Optional,  // absent (or null, for std::optional members) is none
    Defaulted, // absent keeps the record's initial value; null is still read (and refused)
};

struct JsonFieldKey {
    std::string_view key;
    FieldPresence presence = FieldPresence::Required;
};

// The walk behind every record reader: decides the form, calls read_field(index, value) for each
// given field in the order described above and reports the record-level errors.
Result<void> walk_json_record(nlohmann::json const& value, std::string_view record_name,
    std::span<JsonFieldKey const> fields,
    std::function<Result<void>(std::size_t, nlohmann::json const&)> const& read_field);

template <typename Record>
struct JsonField {
    JsonFieldKey key;
    std::function<Result<void>(Record&, nlohmann::json const&)> read;
};

template <typename T>
inline constexpr bool is_std_optional = false;
template <typename T>
inline constexpr bool is_std_optional<std::optional<T>> = true;

template <typename Record, typename Member>
JsonField<Record> json_field(std::string_view key, Member Record::*member, FieldPresence presence)
{
    return {{key, presence}, [member](Record& record, nlohmann::json const& value) -> Result<void> {
                record.*member = TRY(read_json<Member>(value));
                return {};
            }};
}

template <typename Record, typename Member>
JsonField<Record> json_field(std::string_view key, Member Record::*member)
{
    auto presence = is_std_optional<Member> ? FieldPresence::Optional : FieldPresence::Required;
    return json_field(key, member, presence);
}

// `name` is the record's name alone ("AppConfig"); errors say "struct AppConfig".
template <typename Record>
Result<Record> read_json_record(nlohmann::json const& value, std::string_view name,
    std::initializer_list<JsonField<Record>> fields, Record record = {})
{
    std::vector<JsonFieldKey> keys;
    keys.reserve(fields.size());
    for (auto const& field : fields)
        keys.push_back(field.key);
    auto const* first = fields.begin();
    TRY(walk_json_record(value, name, keys, [&](std::size_t index, nlohmann::json const& field_value) {
        return first[index].read(record, field_value);
    }));
    return record;
}

} // namespace qv
