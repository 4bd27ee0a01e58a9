#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/strict_json.h"
#include "support/result_assertions.h"

namespace qv {

struct SampleRequest {
    std::string file_name;
    std::optional<std::string> output_dir;
    bool enabled = false;
    std::vector<std::uint8_t> image_bytes;
    std::optional<std::uint64_t> poll_after_ms;
};

template <>
struct JsonReader<SampleRequest> {
    static Result<SampleRequest> read(nlohmann::json const& value)
    {
        return read_json_record<SampleRequest>(value, "SampleRequest",
            {json_field("fileName", &SampleRequest::file_name),
                json_field("outputDir", &SampleRequest::output_dir),
                json_field("enabled", &SampleRequest::enabled, FieldPresence::Defaulted),
                json_field("imageBytes", &SampleRequest::image_bytes),
                json_field("pollAfterMs", &SampleRequest::poll_after_ms)});
    }
};

namespace {

TEST(JsonRead, ScalarErrorsDescribeWhatCameAndWhatWasExpected)
{
    struct Case {
        std::string text;
        std::string message;
    };
    Case const cases[] = {
        {"null", "invalid type: unit value, expected a string"},
        {"true", "invalid type: boolean `true`, expected a string"},
        {"-5", "invalid type: integer `-5`, expected a string"},
        {"1.5", "invalid type: floating point `1.5`, expected a string"},
        {"2.0", "invalid type: floating point `2.0`, expected a string"},
        {"[\"a\"]", "invalid type: sequence, expected a string"},
        {"{}", "invalid type: map, expected a string"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_ERROR(parse_json_as<std::string>(c.text), c.message);
    }
    ASSERT_ERROR(parse_json_as<bool>(R"("yes")"), "invalid type: string \"yes\", expected a boolean");
}

TEST(JsonRead, IntegerRanges)
{
    ASSERT_EQ(parse_json_as<std::int32_t>("-2147483648").value(), INT32_MIN);
    ASSERT_EQ(parse_json_as<std::int32_t>("2147483647").value(), INT32_MAX);
    ASSERT_ERROR(parse_json_as<std::int32_t>("2147483648"), "invalid value: integer `2147483648`, expected i32");
    ASSERT_ERROR(parse_json_as<std::int32_t>("-2147483649"), "invalid value: integer `-2147483649`, expected i32");
    ASSERT_ERROR(parse_json_as<std::int32_t>("1.5"), "invalid type: floating point `1.5`, expected i32");
    ASSERT_ERROR(parse_json_as<std::uint8_t>("256"), "invalid value: integer `256`, expected u8");
    ASSERT_ERROR(parse_json_as<std::uint16_t>("-1"), "invalid value: integer `-1`, expected u16");
    ASSERT_ERROR(parse_json_as<std::uint64_t>("-1"), "invalid value: integer `-1`, expected u64");
    ASSERT_EQ(parse_json_as<std::uint64_t>("18446744073709551615").value(), UINT64_MAX);
    ASSERT_EQ(parse_json_as<double>("3").value(), 3.0);
}

TEST(JsonRead, BytesAreWholeNumbersFrom0To255)
{
    ASSERT_EQ(parse_json_as<std::vector<std::uint8_t>>("[0,255]").value(), (std::vector<std::uint8_t> {0, 255}));
    ASSERT_ERROR(parse_json_as<std::vector<std::uint8_t>>("[1,256]"), "invalid value: integer `256`, expected u8");
    ASSERT_ERROR(parse_json_as<std::vector<std::uint8_t>>("[-1]"), "invalid value: integer `-1`, expected u8");
    ASSERT_ERROR(parse_json_as<std::vector<std::uint8_t>>("[1.5]"), "invalid type: floating point `1.5`, expected u8");
    ASSERT_ERROR(parse_json_as<std::vector<std::uint8_t>>(R"("AAEC")"),
        "invalid type: string \"AAEC\", expected a sequence");
}

TEST(JsonRead, RecordFromObject)
{
    auto record = parse_json_as<SampleRequest>(
        R"({"zzz": {"anything": [1]}, "fileName": "a.png", "outputDir": null, "imageBytes": [1, 2]})");
    ASSERT_OK(record);
    EXPECT_EQ(record.value().file_name, "a.png");
    EXPECT_FALSE(record.value().output_dir.has_value());
    EXPECT_FALSE(record.value().enabled);
    EXPECT_EQ(record.value().image_bytes.size(), 2u);

    auto empty_text = parse_json_as<SampleRequest>(R"({"fileName": "", "outputDir": "", "imageBytes": []})");
    ASSERT_OK(empty_text);
    EXPECT_EQ(empty_text.value().output_dir, std::optional<std::string>(""));
}

TEST(JsonRead, RecordErrors)
{
    struct Case {
        std::string text;
        std::string message;
    };
    Case const cases[] = {
        // Members are read in byte order of their keys, so a bad `enabled` is found before the missing `fileName`.
        {R"({"imageBytes": [1], "enabled": "yes"})", "invalid type: string \"yes\", expected a boolean"},
        {R"({"imageBytes": [1]})", "missing field `fileName`"},
        {R"({"fileName": "a"})", "missing field `imageBytes`"},
        {R"({"fileName": "a", "imageBytes": [], "enabled": null})", "invalid type: unit value, expected a boolean"},
        {R"({"fileName": "a", "imageBytes": [], "pollAfterMs": -1})", "invalid value: integer `-1`, expected u64"},
        {R"(["a", null])", "invalid length 2, expected struct SampleRequest with 5 elements"},
        {R"(["a", null, true, [], null, 6])", "invalid length 6, expected fewer elements in array"},
        {R"([5, null, true])", "invalid type: integer `5`, expected a string"},
        {R"("a")", "invalid type: string \"a\", expected struct SampleRequest"},
        {R"(null)", "invalid type: unit value, expected struct SampleRequest"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_ERROR(parse_json_as<SampleRequest>(c.text), c.message);
    }
}

TEST(JsonRead, RecordFromArrayInDeclarationOrder)
{
    auto record = parse_json_as<SampleRequest>(R"(["a.png", "out", true, [7], 12])");
    ASSERT_OK(record);
    EXPECT_EQ(record.value().output_dir, std::optional<std::string>("out"));
    EXPECT_TRUE(record.value().enabled);
    EXPECT_EQ(record.value().poll_after_ms, std::optional<std::uint64_t>(12));
}

TEST(JsonRead, RecordFromAByteArray)
{
    auto bytes = parse_json_strict("[1, 2]", ByteArrays::AsBinary);
    ASSERT_OK(bytes);
    ASSERT_ERROR(read_json<SampleRequest>(bytes.value()), "invalid type: integer `1`, expected a string");
    auto nested = parse_json_strict(R"(["a", null, true, [9, 8], 5])", ByteArrays::AsBinary);
    ASSERT_OK(nested);
    auto record = read_json<SampleRequest>(nested.value());
    ASSERT_OK(record);
    EXPECT_EQ(record.value().image_bytes, (std::vector<std::uint8_t> {9, 8}));
}

TEST(JsonRead, ListsStopAtTheFirstBadElement)
{
    ASSERT_ERROR(parse_json_as<std::vector<SampleRequest>>(R"([{"fileName": "a", "imageBytes": []}, {"fileName": "b"}])"),
        "missing field `imageBytes`");
    ASSERT_ERROR(parse_json_as<std::vector<std::string>>(R"(["a", 1])"), "invalid type: integer `1`, expected a string");
    ASSERT_ERROR(parse_json_as<std::vector<std::string>>(R"({})"), "invalid type: map, expected a sequence");
}

} // namespace
} // namespace qv
