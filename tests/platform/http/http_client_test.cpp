#include <chrono>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/cloud_service/fake_cloud_service.h"
#include "platform/environment.h"
#include "platform/http/http_client.h"
#include "support/result_assertions.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using nlohmann::json;
using testing::FakeCloudService;

HttpClient client(std::chrono::milliseconds limit = 5s, ProxyUse proxy = ProxyUse::FromEnvironment)
{
    auto built = HttpClient::build({ limit, proxy });
    EXPECT_TRUE(built.ok());
    return built.release_value();
}

std::string header_of(json const& request, std::string_view name)
{
    for (auto const& header : request["headers"]) {
        if (header[0].get<std::string>() == name)
            return header[1];
    }
    return "<absent>";
}

class HttpClientTest : public ::testing::Test {
protected:
    FakeCloudService service;
};

TEST_F(HttpClientTest, ReadsStatusLengthAndBody)
{
    service.script("GET", "/thing", json::array({ { { "status", 418 }, { "body", "short and stout" } } }));
    auto response = client().send(HttpRequest::get(service.url("/thing")));
    ASSERT_OK(response);
    EXPECT_EQ(response.value().status(), 418);
    EXPECT_EQ(response.value().content_length(), 15u);
    EXPECT_EQ(response.value().url(), service.url("/thing"));
    auto body = response.value().read_all();
    ASSERT_OK(body);
    EXPECT_EQ(body.value(), "short and stout");
}

TEST_F(HttpClientTest, PostsJsonWithBearerAndQuery)
{
    auto request = HttpRequest::post_json(service.url("/echo"), R"({"a":1})");
    request.bearer_token = " token with blanks ";
    request.query = { { "platform", "LINUX" }, { "currentVersion", "1.4.1 beta&x" } };
    ASSERT_OK(client().send(request));
    auto recorded = service.requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0]["method"], "POST");
    EXPECT_EQ(recorded[0]["target"], "/echo?platform=LINUX&currentVersion=1.4.1%20beta%26x");
    EXPECT_EQ(recorded[0]["body"], R"({"a":1})");
    EXPECT_EQ(header_of(recorded[0], "Authorization"), "Bearer  token with blanks ");
    EXPECT_EQ(header_of(recorded[0], "Content-Type"), "application/json");
    EXPECT_EQ(header_of(recorded[0], "Expect"), "<absent>");
}

TEST_F(HttpClientTest, TokenThatCannotBeAHeaderValueFailsBeforeSending)
{
    auto request = HttpRequest::get(service.url("/x"));
    request.bearer_token = "abc\r\nX-Injected: 1";
    auto response = client().send(request);
    ASSERT_FALSE(response.ok());
    EXPECT_THAT(response.error(), HasSubstr("invalid header value"));
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(HttpClientTest, SlowHeadFailsTheSend)
{
    service.script("GET", "/slow", json::array({ { { "delay_ms", 1500 } } }));
    auto response = client(300ms).send(HttpRequest::get(service.url("/slow")));
    ASSERT_FALSE(response.ok());
    EXPECT_THAT(response.error(), StartsWith("error sending request for url (" + service.url("/slow") + "): "));
    EXPECT_THAT(response.error(), HasSubstr("timed out"));
}

TEST_F(HttpClientTest, SlowBodyFailsTheReadNotTheSend)
{
    service.script("GET", "/slow", json::array({ { { "body", "late" }, { "body_delay_ms", 1500 } } }));
    auto response = client(300ms).send(HttpRequest::get(service.url("/slow")));
    ASSERT_OK(response);
    auto body = response.value().read_all();
    ASSERT_FALSE(body.ok());
    EXPECT_THAT(body.error(), StartsWith("error reading response body from url ("));
    EXPECT_THAT(body.error(), HasSubstr("timed out"));
}

TEST_F(HttpClientTest, LimitBoundsEachReadNotTheWholeTransfer)
{
    json slow_chunks = { { "body", std::string(5, 'x') }, { "chunk_size", 1 }, { "chunk_delay_ms", 250 } };
    service.script("GET", "/drip", json::array({ slow_chunks, slow_chunks }));

    // Each piece arrives within the limit although the whole body takes longer.
    auto response = client(600ms).send(HttpRequest::get(service.url("/drip")));
    ASSERT_OK(response);
    std::string received;
    char buffer[16];
    while (true) {
        auto count = response.value().read_some(buffer);
        ASSERT_OK(count);
        if (count.value() == 0)
            break;
        received.append(buffer, count.value());
    }
    EXPECT_EQ(received, "xxxxx");

    // Reading the whole body at once is a single wait.
    auto whole = client(600ms).send(HttpRequest::get(service.url("/drip")));
    ASSERT_OK(whole);
    auto body = whole.value().read_all();
    ASSERT_FALSE(body.ok());
    EXPECT_THAT(body.error(), HasSubstr("timed out"));
}

TEST_F(HttpClientTest, BodyWithoutLengthIsReadToTheEnd)
{
    service.script("GET", "/open", json::array({ { { "body", std::string(100000, 'z') }, { "omit_length", true } } }));
    auto response = client().send(HttpRequest::get(service.url("/open")));
    ASSERT_OK(response);
    EXPECT_FALSE(response.value().content_length().has_value());
    auto body = response.value().read_all();
    ASSERT_OK(body);
    EXPECT_EQ(body.value().size(), 100000u);
}

TEST_F(HttpClientTest, FollowsRedirectsAndKeepsBearerOnTheSameOrigin)
{
    service.script("POST", "/old", json::array({ { { "status", 307 }, { "headers", { { "Location", "/new" } } } } }));
    service.script("POST", "/new", json::array({ { { "body", "moved" } } }));
    auto request = HttpRequest::post_json(service.url("/old"), "{}");
    request.bearer_token = "secret";
    auto response = client().send(request);
    ASSERT_OK(response);
    EXPECT_EQ(response.value().status(), 200);
    EXPECT_EQ(response.value().url(), service.url("/new"));
    auto moved = service.requests("POST", "/new");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(header_of(moved[0], "Authorization"), "Bearer secret");
}

TEST_F(HttpClientTest, BearerNeverFollowsARedirectToAnotherOrigin)
{
    FakeCloudService other;
    service.script("GET", "/away", json::array({ { { "status", 302 }, { "headers", { { "Location", other.url("/landing") } } } } }));
    auto request = HttpRequest::get(service.url("/away"));
    request.bearer_token = "secret";
    auto response = client().send(request);
    ASSERT_OK(response);
    auto landed = other.requests("GET", "/landing");
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(header_of(landed[0], "Authorization"), "<absent>");
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpoken)
{
    for (auto location : { "file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/x" }) {
        service.script("GET", "/bounce", json::array({ { { "status", 302 }, { "headers", { { "Location", location } } } } }));
        auto response = client().send(HttpRequest::get(service.url("/bounce")));
        EXPECT_FALSE(response.ok()) << location;
    }
    for (auto url : { "file:///etc/passwd", "ftp://127.0.0.1/x", "dict://127.0.0.1/x" })
        EXPECT_FALSE(client().send(HttpRequest::get(url)).ok()) << url;
}

TEST_F(HttpClientTest, StatusErrorNamesStatusAndAddress)
{
    service.script("GET", "/missing", json::array({ { { "status", 404 } } }));
    auto response = client().send(HttpRequest::get(service.url("/missing")));
    ASSERT_OK(response);
    ASSERT_ERROR(response.value().error_for_status(),
        "HTTP status 404 Not Found for url (" + service.url("/missing") + ")");
    service.script("GET", "/fine", json::array({ { { "status", 399 } } }));
    auto fine = client().send(HttpRequest::get(service.url("/fine")));
    ASSERT_OK(fine);
    ASSERT_OK(fine.value().error_for_status());
}

TEST_F(HttpClientTest, RefusedConnectionFailsTheSend)
{
    auto response = client().send(HttpRequest::get("http://127.0.0.1:1/x"));
    ASSERT_FALSE(response.ok());
    EXPECT_THAT(response.error(), StartsWith("error sending request for url (http://127.0.0.1:1/x): "));
}

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::string const& value)
        : m_name(std::move(name))
        , m_old(env_var(m_name))
    {
        EXPECT_TRUE(set_env_var(m_name, value).ok());
    }
    ~ScopedEnv()
    {
        if (m_old)
            (void)set_env_var(m_name, *m_old);
        else
            remove_env_var(m_name);
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

TEST_F(HttpClientTest, ProxyFromEnvironmentOrNoneAtAll)
{
    ScopedEnv proxy("http_proxy", service.base_url());
    ScopedEnv no_proxy("no_proxy", "");

    // The substitute acts as the proxy: it receives the absolute address.
    ASSERT_OK(client().send(HttpRequest::get("http://cloud.example.invalid/products/x")));
    auto recorded = service.requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0]["target"], "http://cloud.example.invalid/products/x");

    // Without a proxy the request goes straight to its address.
    FakeCloudService direct;
    ASSERT_OK(client(5s, ProxyUse::None).send(HttpRequest::get(direct.url("/straight"))));
    EXPECT_EQ(direct.requests("GET", "/straight").size(), 1u);
    EXPECT_EQ(service.requests().size(), 1u);
}

TEST(HttpClientTls, UnverifiableCertificateIsRefused)
{
    FakeCloudService service(FakeCloudService::Transport::SelfSignedHttps);
    ASSERT_THAT(service.base_url(), StartsWith("https://"));
    auto response = client().send(HttpRequest::get(service.url("/x")));
    ASSERT_FALSE(response.ok());
    EXPECT_THAT(response.error(), HasSubstr("certificate"));
}

} // namespace
} // namespace qv
