#include <string>

#include <gtest/gtest.h>

#include "platform/json/strict_json.h"
#include "support/result_assertions.h"

namespace qv {
namespace {

TEST(StrictJson, KeepsIntegersApartFromFloats)
{
    auto value = parse_json_strict(R"({"a": 3, "b": 3.0, "c": -4, "d": 1e2, "e": 18446744073709551615,
        "f": 18446744073709551616, "g": -9223372036854775808})");
    ASSERT_OK(value);
    auto const& json = value.value();
    EXPECT_TRUE(json["a"].is_number_unsigned());
    EXPECT_TRUE(json["b"].is_number_float());
    EXPECT_TRUE(json["c"].is_number_integer());
    EXPECT_TRUE(json["d"].is_number_float());
    EXPECT_TRUE(json["e"].is_number_unsigned());
    EXPECT_TRUE(json["f"].is_number_float());
    EXPECT_EQ(json["g"].get<std::int64_t>(), INT64_MIN);
}

TEST(StrictJson, ReadsStringsWithEscapesAndUnicode)
{
    auto value = parse_json_strict(R"(["a\"b\\c\/\n\t", "\u00e9\u4e2d\ud83d\ude00", "岚舟"])");
    ASSERT_OK(value);
    EXPECT_EQ(value.value()[0], "a\"b\\c/\n\t");
    EXPECT_EQ(value.value()[1], "é中😀");
    EXPECT_EQ(value.value()[2], "岚舟");
}

TEST(StrictJson, RefusesMalformedInputWithPosition)
{
    struct Case {
        std::string text;
        std::string message;
    };
    Case const cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"x", "expected value at line 1 column 1"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"trux", "expected ident at line 1 column 4"},
        {"{} {}", "trailing characters at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"[1,\n2", "EOF while parsing a list at line 2 column 1"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\udc00\"", "invalid unicode code point at line 1 column 8"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e5", "invalid number at line 1 column 3"},
        {"1e400", "number out of range at line 1 column 1"},
        {"1" + std::string(400, '0') + "e-1", "number out of range at line 1 column 1"},
        {"-0.0001e313", "number out of range at line 1 column 1"},
        {R"({"id": 1, "id": 2})", "duplicate field `id` at line 1 column 11"},
        {R"({"a": {"k": 1, "k": 1}})", "duplicate field `k` at line 1 column 16"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_ERROR(parse_json_strict(c.text), c.message);
    }
}

TEST(StrictJson, TinyNumbersUnderflowToZero)
{
    for (auto const& text : std::vector<std::string> {"1e-400", "0.0001e-320", "10e-400", "1" + std::string(400, '0') + "e-800"}) {
        SCOPED_TRACE(text);
        auto value = parse_json_strict(text);
        ASSERT_OK(value);
        EXPECT_EQ(value.value().get<double>(), 0.0);
    }
}

TEST(StrictJson, RefusesDeepNestingWithoutExhaustingTheStack)
{
    std::string deep(100000, '[');
    ASSERT_ERROR(parse_json_strict(deep), "recursion limit exceeded at line 1 column 129");
    std::string allowed = std::string(128, '[') + std::string(128, ']');
    ASSERT_OK(parse_json_strict(allowed));
}

TEST(StrictJson, ParsesLargeByteArrays)
{
    std::string text = "[";
    for (int i = 0; i < 1'000'000; ++i)
        text += std::to_string(i % 256) + ",";
    text.back() = ']';
    auto bytes = parse_json_as<std::vector<std::uint8_t>>(text);
    ASSERT_OK(bytes);
    ASSERT_EQ(bytes.value().size(), 1'000'000u);
    EXPECT_EQ(bytes.value()[257], 1);
}

TEST(StrictJson, ByteArraysAsBinaryReadLikeSequences)
{
    auto value = parse_json_strict(R"({"bytes": [0, 255 ,7], "big": [1, 256], "mixed": [1, "a"], "empty": [],
        "signed": [-1], "float": [1.0]})", ByteArrays::AsBinary);
    ASSERT_OK(value);
    auto const& json = value.value();
    EXPECT_TRUE(json["bytes"].is_binary());
    EXPECT_EQ(read_json<std::vector<std::uint8_t>>(json["bytes"]).value(), (std::vector<std::uint8_t> {0, 255, 7}));
    EXPECT_TRUE(json["big"].is_array());
    EXPECT_TRUE(json["mixed"].is_array());
    EXPECT_TRUE(json["empty"].is_array());
    EXPECT_TRUE(json["signed"].is_array());
    EXPECT_TRUE(json["float"].is_array());
    ASSERT_ERROR(read_json<std::vector<std::string>>(json["bytes"]), "invalid type: integer `0`, expected a string");
    ASSERT_EQ(read_json<std::vector<std::int32_t>>(json["bytes"]).value().size(), 3u);
    ASSERT_ERROR(read_json<std::string>(json["bytes"]), "invalid type: sequence, expected a string");
    // Malformed arrays are still reported by the ordinary path.
    ASSERT_ERROR(parse_json_strict("[1,2,]", ByteArrays::AsBinary), "trailing comma at line 1 column 6");
    ASSERT_ERROR(parse_json_strict("[01]", ByteArrays::AsBinary), "invalid number at line 1 column 3");
    ASSERT_ERROR(parse_json_strict("[1 2]", ByteArrays::AsBinary), "expected `,` or `]` at line 1 column 4");
}

TEST(StrictJson, WritesInvalidUtf8AsReplacementCharacter)
{
    nlohmann::json value = std::string("a\xff");
    EXPECT_EQ(write_json_text(value), "\"a\xEF\xBF\xBD\"");
}

TEST(StrictJson, AppendedStringsAreWrittenAsTheLibraryWritesThem)
{
    std::string every_control;
    for (char c = 0; c < 0x20; ++c)
        every_control += c;
    for (std::string const& text : {std::string(), std::string("plain"), std::string("quote \" and \\ back"),
             every_control, std::string("del \x7f"), std::string("岚舟 \xF0\x9F\x98\x80"), std::string("bad \xff\xfe x"),
             std::string("cut \xE5\xB2"), std::string("nul \0 in", 8)}) {
        std::string appended = "[";
        append_json_string(text, appended);
        EXPECT_EQ(appended, "[" + write_json_text(nlohmann::json(text))) << text;
    }
}

} // namespace
} // namespace qv
