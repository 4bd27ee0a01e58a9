#pragma once

// Strict JSON for everything the application reads from outside: command arguments, the
// pipeline's progress lines, the cloud service's replies.
//
//   parse_json_strict(text)      one JSON value; syntax errors name line and column
//   read_json<T>(value)          a typed value out of a parsed one (json_read.h)
//   parse_json_as<T>(text)       both in one step
//   write_json_text(value)       compact text; invalid UTF-8 becomes U+FFFD instead of throwing
//   append_json_string(text, out) one string written the same way, straight into a larger text
//
// The parser refuses what nlohmann's own parser lets through: a key given twice in one object
// ("duplicate field `k`"), anything but white space after the value, nesting deeper than 128
// levels. Integers stay integers (unsigned when not negative, signed when negative, a float only
// when they fit neither) and a number with a fraction or an exponent is always a float, so a
// reader can tell 3 from 3.0. Objects are `nlohmann::json` (std::map), so their members are
// visited in byte order of their keys.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/json/json_read.h"
#include "platform/result.h"

namespace qv {

// Byte arrays: with AsBinary a non-empty array of whole numbers 0 to 255 is kept as one nlohmann
// binary value instead of a tree of numbers (megabytes of image data parse and free in a fraction
// of the time). The readers of json_read.h treat such a value as the sequence it was.
enum class ByteArrays { AsArrays, AsBinary };

// Texts such as "expected value at line 1 column 1", "EOF while parsing a list at line 1 column 4",
// "duplicate field `id` at line 1 column 16", "trailing characters at line 1 column 3".
Result<nlohmann::json> parse_json_strict(std::string_view text, ByteArrays byte_arrays = ByteArrays::AsArrays);

template <typename T>
Result<T> parse_json_as(std::string_view text)
{
    auto value = TRY(parse_json_strict(text));
    return read_json<T>(value);
}

std::string write_json_text(nlohmann::json const& value);
std::string write_json_text(nlohmann::ordered_json const& value);

// Appends the text as a JSON string, byte for byte as write_json_text writes it, for answers
// that are written row by row instead of being built as a value first.
void append_json_string(std::string_view text, std::string& out);

} // namespace qv
