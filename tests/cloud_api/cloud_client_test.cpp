/*
 * Checks the cloud calls one at a time against a fake service: debit, task creation, polling,
 * refund and download, down to the exact bytes sent and the error text returned. A test scripts a
 * list of answers for a method and path, makes calls that use them up in order, and then reads the
 * recorded requests. Choosing an upload name and finding the image address in a task's output need
 * no service and are tested as plain functions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud_api/cloud_client.h"
#include "cloud_api/cloud_service_fixture.h"
#include "support/result_assertions.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using nlohmann::json;
using testing::answer;
using testing::header_of;
using testing::text_answer;

class CloudClient : public testing::CloudServiceTest { };

TEST_F(CloudClient, DebitSendsSortedBodyWithTheTokenUnchanged)
{
    // The blanks around the token must reach the header untouched. That is why two spaces follow
    // `Bearer` in the expected value: one belongs to the scheme, the other to the token.
    auto debit = debit_cloud_task_points(" tok ", "task-1", "cloud.image_translate", "model-a").result;
    ASSERT_OK(debit);
    EXPECT_EQ(debit.value().cost, 1);
    EXPECT_EQ(debit.value().balance_after, 99);
    EXPECT_FALSE(debit.value().skipped);
    auto requests = service.requests("POST", "/points/cloud-task/debit");
    ASSERT_EQ(requests.size(), 1u);
    // The body is compared as text, so the keys must come in alphabetical order, although the
    // arguments are given as id, product and model.
    EXPECT_EQ(requests[0]["body"], R"({"clientTaskId":"task-1","modelKey":"model-a","productType":"cloud.image_translate"})");
    EXPECT_EQ(header_of(requests[0], "Authorization"), "Bearer  tok ");
    EXPECT_EQ(header_of(requests[0], "Content-Type"), "application/json");
}

TEST_F(CloudClient, DebitRefusalsWithConflict)
{
    struct Case {
        json answer;
        std::string expected;
    };
    // A 409 message that holds more than blanks is returned as sent, with its outer blanks. A
    // blank, null or missing message and a body that is not JSON lead to the same fixed text.
    for (auto const& c : { Case { answer(409, { { "message", "  余额不够  " } }), "  余额不够  " },
             Case { answer(409, { { "message", " \t " } }), "积分余额不足。" },
             Case { answer(409, { { "message", nullptr } }), "积分余额不足。" },
             Case { answer(409, json::object()), "积分余额不足。" },
             Case { text_answer(409, "<html>conflict</html>"), "积分余额不足。" } }) {
        service.script("POST", "/points/cloud-task/debit", json::array({ c.answer }));
        ASSERT_ERROR(debit_cloud_task_points("t", "id", "p", "m").result, c.expected);
    }
}

TEST_F(CloudClient, DebitOtherFailures)
{
    // All 3000 characters come back: a failed debit reports the whole body, while a failed
    // creation shortens it.
    std::string long_body(3000, 'b');
    service.script("POST", "/points/cloud-task/debit", json::array({ text_answer(500, long_body) }));
    ASSERT_ERROR(debit_cloud_task_points("t", "id", "p", "m").result, "cloud points debit failed: 500 Internal Server Error " + long_body);

    // Success replies are read strictly. The text "3" is not converted to a number, and a missing
    // balance is an error rather than zero.
    service.script("POST", "/points/cloud-task/debit", json::array({ answer(200, { { "cost", "3" }, { "balanceAfter", 1 } }) }));
    auto text_cost = debit_cloud_task_points("t", "id", "p", "m").result;
    ASSERT_FALSE(text_cost.ok());
    EXPECT_THAT(text_cost.error(), StartsWith("failed to parse cloud points debit response: invalid type: string"));

    service.script("POST", "/points/cloud-task/debit", json::array({ answer(200, { { "cost", 3 } }) }));
    ASSERT_ERROR(debit_cloud_task_points("t", "id", "p", "m").result,
        "failed to parse cloud points debit response: missing field `balanceAfter`");

    // An HTTP header value cannot hold a line break, so this token makes the request itself fail,
    // with a wording of its own.
    auto refused = debit_cloud_task_points("bad\ntoken", "id", "p", "m").result;
    ASSERT_FALSE(refused.ok());
    EXPECT_THAT(refused.error(), StartsWith("cloud points debit request failed: "));
}

TEST(CloudUploadName, ContentTypeFollowsTheLowerCasedEnding)
{
    struct Case {
        char const* path;
        char const* name;
        char const* type;
    };
    // Only the last ending counts: `page.png.jpg` is JPEG and `page.jpg.png` is PNG. An ending
    // such as `.gif` falls back to PNG. A bare `.jpg` still counts as an ending, although
    // std::filesystem sees no extension there. The last name is not valid UTF-8, so the fixed name
    // `image.png` replaces it and the type follows that name instead of `.jpg`.
    for (auto const& c : { Case { "/w/PHOTO.JPG", "PHOTO.JPG", "image/jpeg" }, Case { "/w/scan.Jpeg", "scan.Jpeg", "image/jpeg" },
             Case { "/w/page.WEBP", "page.WEBP", "image/webp" }, Case { "/w/page.png.jpg", "page.png.jpg", "image/jpeg" },
             Case { "/w/page.jpg.png", "page.jpg.png", "image/png" }, Case { "/w/page.gif", "page.gif", "image/png" },
             Case { "/w/.jpg", ".jpg", "image/jpeg" }, Case { "/w/\xff\xfe.jpg", "image.png", "image/png" } }) {
        auto upload = upload_name_for(c.path);
        EXPECT_EQ(upload.file_name, c.name) << c.path;
        EXPECT_EQ(upload.content_type, c.type) << c.path;
    }
}

TEST_F(CloudClient, CreationSendsItsPartsInOrder)
{
    testing::TempDir dir;
    // One name covers three rules: characters beyond ASCII are sent as UTF-8, quotes are escaped
    // with a backslash, and an upper-case ending still gives the JPEG type.
    auto image = dir / "猫 \"1\".JPG";
    // The length is passed because the third byte is zero; without it the string would stop after
    // two bytes.
    testing::write_file(image, std::string("\xFF\xD8\x00\x01", 4));
    json input = { { "target_lang", "en" }, { "ignore_product", true }, { "model_key", "m" } };

    auto task = create_cloud_task("tok", "cloud.image_translate", "task-9", input, image);
    ASSERT_OK(task);
    EXPECT_FALSE(task.value().id.empty());
    EXPECT_EQ(task.value().status, "queued");

    auto requests = service.requests("POST", "/tasks/multipart");
    ASSERT_EQ(requests.size(), 1u);
    auto content_type = header_of(requests[0], "Content-Type");
    ASSERT_THAT(content_type, StartsWith("multipart/form-data; boundary="));
    // The client picks the boundary, so the expected body is built from the one found in the
    // header.
    auto boundary = content_type.substr(content_type.find('=') + 1);
    // The whole body is fixed, including the order of the parts and the `--` after the last
    // boundary. The keys inside `input` are sorted, although the test builds them with
    // `target_lang` first.
    std::string expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"productType\"\r\n\r\ncloud.image_translate\r\n"
        + "--" + boundary + "\r\nContent-Disposition: form-data; name=\"input\"\r\n\r\n"
        + R"({"ignore_product":true,"model_key":"m","target_lang":"en"})" + "\r\n"
        + "--" + boundary + "\r\nContent-Disposition: form-data; name=\"clientTaskId\"\r\n\r\ntask-9\r\n"
        + "--" + boundary + "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"猫 \\\"1\\\".JPG\"\r\n"
        + "Content-Type: image/jpeg\r\n\r\n" + std::string("\xFF\xD8\x00\x01", 4) + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(header_of(requests[0], "Authorization"), "Bearer tok");
    // The image part is not UTF-8: compare the raw bytes.
    EXPECT_EQ(testing::FakeCloudService::raw_body(requests[0]), expected);
}

TEST_F(CloudClient, CreationFailures)
{
    testing::TempDir dir;
    auto image = dir / "a.png";
    testing::write_file(image, "png");

    // The image is read before anything is sent, so a missing file causes no request at all.
    ASSERT_ERROR(create_cloud_task("t", "p", "id", json::object(), dir / "gone.png"),
        "failed to read image file: No such file or directory (os error 2)");
    EXPECT_TRUE(service.requests().empty());

    std::string ascii(2000, 'e');
    service.script("POST", "/tasks/multipart", json::array({ text_answer(500, ascii) }));
    ASSERT_ERROR(create_cloud_task("t", "p", "id", json::object(), image),
        "failed to create cloud task: 500 Internal Server Error " + ascii.substr(0, 800));

    // The limit counts characters, not bytes. This character takes three bytes in UTF-8, so the
    // 800 that are kept make 2400 bytes, and none is split.
    std::string chinese;
    for (int i = 0; i < 1000; ++i)
        chinese += "错";
    service.script("POST", "/tasks/multipart", json::array({ text_answer(502, chinese) }));
    ASSERT_ERROR(create_cloud_task("t", "p", "id", json::object(), image),
        "failed to create cloud task: 502 Bad Gateway " + chinese.substr(0, 2400));

    // Status 201 passes as success and the unknown key does no harm; the missing `id` is what
    // fails.
    service.script("POST", "/tasks/multipart", json::array({ answer(201, { { "status", "queued" }, { "extra", 1 } }) }));
    ASSERT_ERROR(create_cloud_task("t", "p", "id", json::object(), image),
        "failed to parse cloud task create response: missing field `id`");
}

TEST_F(CloudClient, PollReadsRecordsAndTellsTransientFailures)
{
    // The calls below use these answers in order, so adding or removing a fetch shifts what the
    // later ones receive.
    service.script("GET", "/tasks/abc", json::array({
        answer(200, { { "id", "abc" }, { "status", "running" }, { "pollAfterMs", 4000 }, { "more", { 1, 2 } } }),
        answer(200, { { "id", "abc" } }),
        answer(200, { { "id", "abc" }, { "status", "running" }, { "pollAfterMs", -1 } }),
        text_answer(404, "{}"),
        text_answer(503, "busy"),
    }));
    auto running = fetch_cloud_task("t", "abc");
    ASSERT_OK(running.result);
    EXPECT_EQ(running.result.value().poll_after_ms, 4000u);
    EXPECT_FALSE(running.result.value().output.has_value());

    // First comes the record without `status`, then the one with a negative wait. Neither failure
    // is transient: a reply did arrive, but it cannot be read.
    for (int i = 0; i < 2; ++i) {
        auto bad = fetch_cloud_task("t", "abc");
        ASSERT_FALSE(bad.result.ok());
        EXPECT_THAT(bad.result.error(), StartsWith("failed to parse cloud task poll response: "));
        EXPECT_FALSE(bad.transient_failure);
    }

    auto missing = fetch_cloud_task("t", "abc");
    ASSERT_ERROR(missing.result, "failed to poll cloud task: HTTP status 404 Not Found for url (" + service.url("/tasks/abc") + ")");
    EXPECT_FALSE(missing.transient_failure);

    // A 503 is marked as transient where the 404 was not. The translation flow uses this flag to
    // decide whether to poll again.
    auto busy = fetch_cloud_task("t", "abc");
    ASSERT_FALSE(busy.result.ok());
    EXPECT_TRUE(busy.transient_failure);

    // This moves the address of the whole process to a port where the connection fails, which is
    // transient too. It comes last because later calls in this test would no longer reach the fake
    // service.
    ASSERT_TRUE(set_env_var("QUORVIN_CLOUD_API_BASE_URL_ZH_CN", "http://127.0.0.1:1").ok());
    apply_cloud_api_base_url("zh-CN");
    auto unreachable = fetch_cloud_task("t", "abc");
    ASSERT_FALSE(unreachable.result.ok());
    EXPECT_THAT(unreachable.result.error(), StartsWith("failed to poll cloud task: error sending request"));
    EXPECT_TRUE(unreachable.transient_failure);
}

TEST_F(CloudClient, RefundCountsEveryStatusBelow400AsSuccess)
{
    // The status alone decides. `refunded: false` passes, and so does a 302 whose body is not even
    // JSON; 400 is the first status here that fails.
    service.script("POST", "/points/cloud-task/refund",
        json::array({ answer(200, { { "refunded", false } }), text_answer(302, "odd"), text_answer(400, "no") }));
    ASSERT_OK(refund_cloud_task_points("t", "task-1"));
    ASSERT_OK(refund_cloud_task_points("t", "task-1"));
    auto refused = refund_cloud_task_points("t", "task-1");
    ASSERT_ERROR(refused, "cloud points refund failed: HTTP status 400 Bad Request for url (" + service.url("/points/cloud-task/refund") + ")");
    auto requests = service.requests("POST", "/points/cloud-task/refund");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0]["body"], R"({"clientTaskId":"task-1"})");
}

TEST_F(CloudClient, DownloadWritesOnlyACompleteFile)
{
    testing::TempDir dir;
    // Neither folder exists yet, so the download has to create both.
    auto destination = dir / "new/folders/inpainted.png";
    service.script("GET", "/files/a.png", json::array({ { { "body", "first" } }, { { "body", "second" } }, text_answer(404, "nope") }));

    ASSERT_OK(download_artifact_to_file(service.url("/files/a.png"), destination));
    EXPECT_EQ(testing::read_file(destination), "first");
    ASSERT_OK(download_artifact_to_file(service.url("/files/a.png"), destination));
    EXPECT_EQ(testing::read_file(destination), "second");
    // A failed download must leave the earlier file alone: it still holds "second", neither
    // emptied nor replaced by the error body.
    auto missing = download_artifact_to_file(service.url("/files/a.png"), destination);
    ASSERT_FALSE(missing.ok());
    EXPECT_THAT(missing.error(), StartsWith("failed to download cloud artifact: HTTP status 404 Not Found"));
    EXPECT_EQ(testing::read_file(destination), "second");
    // The download takes no token and must not send one to the artifact's address.
    EXPECT_EQ(header_of(service.requests()[0], "Authorization"), "<absent>");
}

TEST(CloudArtifacts, FirstImageWithAnAddressWins)
{
    // The entries drop out one by one: wrong kind, blank address, not an object, `Image` with a
    // capital, and an address that is not text. The sixth entry wins with its blanks trimmed, and
    // the seventh is not considered.
    EXPECT_EQ(find_image_artifact_url(json::parse(R"({"artifacts": [
        {"kind": "mask", "url": "http://x/mask.png"},
        {"kind": "image", "url": "   "},
        7,
        {"kind": "Image", "url": "http://x/case.png"},
        {"kind": "image", "url": 5},
        {"kind": "image", "url": "  http://x/result.png \n"},
        {"kind": "image", "url": "http://x/later.png"}]})")),
        "http://x/result.png");
    // Output of another shape gives no address instead of an exception. Even a bare list of
    // artifacts does not count without the `artifacts` key around it.
    for (auto output : { R"([{"kind": "image", "url": "http://x"}])", R"("text")", "3", "null", R"({"artifacts": {}})",
             R"({"other": []})", R"({"artifacts": [{"kind": "image"}]})" })
        EXPECT_EQ(find_image_artifact_url(json::parse(output)), std::nullopt) << output;
}

} // namespace
} // namespace qv
