#include <gtest/gtest.h>

#include "commands/request_records.h"
#include "platform/json/strict_json.h"
#include "support/result_assertions.h"

namespace qv {
namespace {

TEST(RequestRecords, ObjectFormIgnoresExtraMembers)
{
    auto request = parse_json_as<CreateTranslationTaskRequest>(
        R"({"imageBytes": [0, 255], "fileName": "a.png", "sourceLang": "en", "targetLang": "zh", "x": [null]})");
    ASSERT_OK(request);
    EXPECT_EQ(request.value().image_bytes, (std::vector<std::uint8_t> {0, 255}));
    EXPECT_EQ(request.value().file_name, "a.png");
}

TEST(RequestRecords, OptionalFieldsNullAbsentOrEmpty)
{
    auto absent = parse_json_as<CreateBatchTranslationRequest>(
        R"({"filePaths": ["b", "a", "b"], "sourceLang": "en", "targetLang": "zh", "saveMode": "overwrite"})");
    ASSERT_OK(absent);
    EXPECT_FALSE(absent.value().output_dir.has_value());
    EXPECT_EQ(absent.value().file_paths, (std::vector<std::string> {"b", "a", "b"}));
    auto null = parse_json_as<CreateBatchTranslationRequest>(
        R"({"filePaths": [], "sourceLang": "", "targetLang": "", "saveMode": "", "outputDir": null})");
    ASSERT_OK(null);
    EXPECT_FALSE(null.value().output_dir.has_value());
    auto empty = parse_json_as<CreateBatchTranslationRequest>(R"([[], "", "", "", ""])");
    ASSERT_OK(empty);
    EXPECT_EQ(empty.value().output_dir, std::optional<std::string>(""));
}

TEST(RequestRecords, ReadingErrors)
{
    struct Case {
        std::string text;
        std::string message;
    };
    Case const cases[] = {
        {R"({"fileName": "a", "sourceLang": "en", "targetLang": "zh"})", "missing field `imageBytes`"},
        {R"({"fileName": "a", "sourceLang": "en", "targetLang": "zh", "imageBytes": [256]})",
            "invalid value: integer `256`, expected u8"},
        {R"({"fileName": "a", "sourceLang": "en", "targetLang": "zh", "imageBytes": [1.5]})",
            "invalid type: floating point `1.5`, expected u8"},
        {R"(["a", "en", "zh", [], 1])", "invalid length 5, expected fewer elements in array"},
        {R"(["a", "en"])", "invalid length 2, expected struct CreateTranslationTaskRequest with 4 elements"},
        {R"(true)", "invalid type: boolean `true`, expected struct CreateTranslationTaskRequest"},
        {R"({"fileName": "a", "sourceLang": "en", "targetLang": "zh", "fileName": "b", "imageBytes": []})",
            "duplicate field `fileName` at line 1 column 59"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_ERROR(parse_json_as<CreateTranslationTaskRequest>(c.text), c.message);
    }
}

TEST(RequestRecords, CloudItemsStopAtTheFirstBadItem)
{
    auto text = R"({"items": [
        {"fileName": "a", "sourceLang": "en", "targetLang": "zh", "modelKey": "m", "ignoreProduct": false,
         "accessToken": "t", "imageBytes": []},
        {"fileName": "b", "sourceLang": "en", "targetLang": "zh", "modelKey": "m", "ignoreProduct": false,
         "imageBytes": []}]})";
    ASSERT_ERROR(parse_json_as<CreateCloudTranslationTasksRequest>(text), "missing field `accessToken`");
    auto ok = parse_json_as<CreateCloudTranslationTasksRequest>(
        R"({"items": [["a", null, "en", "zh", "m", true, "t", [9]]], "saveMode": "beside_original"})");
    ASSERT_OK(ok);
    EXPECT_TRUE(ok.value().items[0].ignore_product);
    EXPECT_FALSE(ok.value().items[0].file_path.has_value());
    EXPECT_EQ(ok.value().save_mode, std::optional<std::string>("beside_original"));
}

TEST(RequestRecords, AppConfigCountIsOnlyRangeChecked)
{
    auto config = [](std::string count) {
        return R"({"maxConcurrentTasks": )" + count
            + R"(, "deeplMode": "off", "deeplFreeApiKey": "", "deeplProApiKey": "", "googleTranslateEnabled": false,
               "googleTranslateApiKey": "", "inpaintModel": "lama"})";
    };
    ASSERT_EQ(parse_json_as<AppConfig>(config("0")).value().max_concurrent_tasks, 0);
    ASSERT_EQ(parse_json_as<AppConfig>(config("-3")).value().max_concurrent_tasks, -3);
    ASSERT_ERROR(parse_json_as<AppConfig>(config("2147483648")), "invalid value: integer `2147483648`, expected i32");
    ASSERT_ERROR(parse_json_as<AppConfig>(R"({"maxConcurrentTasks": 1})"), "missing field `deeplMode`");
    ASSERT_ERROR(parse_json_as<AppConfig>(R"([1, "off", "", "", false, ""])"),
        "invalid length 6, expected struct AppConfig with 7 elements");
}

TEST(RequestRecords, SaveDialogFilterWithNoExtensions)
{
    auto filter = parse_json_as<SaveDialogFilter>(R"({"name": "PNG", "extensions": []})");
    ASSERT_OK(filter);
    EXPECT_TRUE(filter.value().extensions.empty());
}

} // namespace
} // namespace qv
