/*
 * Checks the question for a newer release against a fake cloud service: the query sent, how the
 * reply is read, and the errors for replies that cannot be used. The tests set the service's state
 * or script single answers, call check_app_release, and look at the result and the recorded
 * requests. The service address is kept for the whole process, and the last test changes it by
 * applying another language.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud_api/app_release.h"
#include "cloud_api/cloud_service_fixture.h"
#include "support/result_assertions.h"

namespace qv {
namespace {

using ::testing::StartsWith;
using nlohmann::json;
using testing::answer;

// A complete record plus the unknown key `channel`, which must not come back out. The negative
// `publishedAt` shows that times are read as signed numbers.
json release_record()
{
    return { { "id", "r1" }, { "version", "1.5.0" }, { "platform", "LINUX" }, { "publishedAt", -5 },
        { "releaseNotesHtml", "<p>new</p>" }, { "enabled", true }, { "forceUpdate", false },
        { "downloadUrl", "https://example.invalid/app" }, { "createdAt", 1700000000000 }, { "updatedAt", 1700000000001 },
        { "channel", "extra" } };
}

class AppRelease : public testing::CloudServiceTest { };

TEST_F(AppRelease, AsksWithPlatformAndVersionAndPassesOnOnlyKnownKeys)
{
    service.set_state({ { "release_check", { { "hasUpdate", true }, { "release", release_record() }, { "note", 1 } } } });
    auto check = check_app_release();
    ASSERT_OK(check);
    // Comparing the dumped text fixes the order of the keys as well as their values. Neither
    // `note` nor `channel` is left.
    EXPECT_EQ(app_release_check_json(check.value()).dump(),
        R"({"hasUpdate":true,"release":{"id":"r1","version":"1.5.0","platform":"LINUX","publishedAt":-5,)"
        R"("releaseNotesHtml":"<p>new</p>","enabled":true,"forceUpdate":false,"downloadUrl":"https://example.invalid/app",)"
        R"("createdAt":1700000000000,"updatedAt":1700000000001}})");
    auto requests = service.requests("GET", "/translate-releases/check");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["target"], "/translate-releases/check?platform=LINUX&currentVersion=1.4.1");
    // The question is asked without a token; `<absent>` stands for a header that was not sent.
    EXPECT_EQ(testing::header_of(requests[0], "Authorization"), "<absent>");

    service.set_state({ { "release_check", { { "hasUpdate", false } } } });
    auto none = check_app_release();
    ASSERT_OK(none);
    // With no release the key is still written, as null, rather than left out.
    EXPECT_EQ(app_release_check_json(none.value()).dump(), R"({"hasUpdate":false,"release":null})");
}

TEST_F(AppRelease, UnreadableRepliesAndRefusals)
{
    // Three ways to spoil one field of a good record: left out, null, and a fraction where a whole
    // number is expected. 1.5 is refused, not cut to 1.
    auto without_notes = release_record();
    without_notes.erase("releaseNotesHtml");
    auto null_notes = release_record();
    null_notes["releaseNotesHtml"] = nullptr;
    auto fraction = release_record();
    fraction["publishedAt"] = 1.5;
    for (auto const& release : { without_notes, null_notes, fraction }) {
        service.script("GET", "/translate-releases/check", json::array({ answer(200, { { "hasUpdate", true }, { "release", release } }) }));
        auto check = check_app_release();
        ASSERT_FALSE(check.ok());
        EXPECT_THAT(check.error(), StartsWith("failed to parse app release check: ")) << release.dump();
    }

    // The status is judged before the body: this body would read as "no update" in a 200 reply.
    service.script("GET", "/translate-releases/check", json::array({ answer(404, { { "hasUpdate", false } }) }));
    auto missing = check_app_release();
    ASSERT_FALSE(missing.ok());
    EXPECT_THAT(missing.error(), StartsWith("failed to check app release: HTTP status 404 Not Found for url ("));
}

TEST_F(AppRelease, FollowsTheCurrentCloudAddress)
{
    testing::FakeCloudService international;
    // The variable has to be set before the address is applied, because applying reads it and
    // keeps the outcome.
    ASSERT_TRUE(set_env_var("QUORVIN_CLOUD_API_BASE_URL_INTL", international.base_url()).ok());
    apply_cloud_api_base_url("en");
    ASSERT_OK(check_app_release());
    EXPECT_EQ(international.requests().size(), 1u);
    EXPECT_TRUE(service.requests().empty());
}

} // namespace
} // namespace qv
