#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/http_response.h"
#include "platform/http/http_status.h"
#include "platform/http/multipart_form.h"
#include "platform/result.h"

// A blocking HTTP client on libcurl.
//
// - Time limit: bounds each wait on its own, not the whole transfer: once the wait for the response head
//   (connecting, sending and receiving status and headers), then every later wait for body data
//   (read_all is one wait, each read_some is one wait).
// - Only http and https, also on redirects; redirects are followed (at most 10).
// - TLS is always verified; there is no switch to turn that off.
// - The bearer token goes only to the origin (scheme, host, port) the request was made to, never to
//   another origin a redirect leads to.
// - Proxies come from the environment (http_proxy, https_proxy, all_proxy, no_proxy, read under the
//   process-wide environment lock), or are not used at all (ProxyUse::None).
//
// A client holds only its settings: it may be shared and used by several threads at once.
namespace qv {

enum class ProxyUse { FromEnvironment, None };

struct HttpClientOptions {
    std::chrono::milliseconds wait_limit;
    ProxyUse proxy = ProxyUse::FromEnvironment;
};

enum class HttpMethod { Get, Post };

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    // Appended to the address in this order, percent-encoded.
    std::vector<std::pair<std::string, std::string>> query;
    // Sent as "Authorization: Bearer <token>", unchanged.
    std::optional<std::string> bearer_token;
    std::optional<std::string> content_type;
    std::string body;

    static HttpRequest get(std::string url);
    static HttpRequest post_json(std::string url, std::string json_text);
    static HttpRequest post_form(std::string url, MultipartForm const& form);
};

class HttpClient {
public:
    // Fails with the client library's text when it cannot be set up.
    static Result<HttpClient> build(HttpClientOptions options);

    // Sends the request and waits for the head of the final answer (after redirects). Any status is
    // a success here; a failure to connect, send or receive the head is the error, with the library's
    // description of it and the address.
    Result<HttpResponse> send(HttpRequest const& request) const;

    HttpClientOptions const& options() const { return m_options; }

private:
    explicit HttpClient(HttpClientOptions options) : m_options(options) {}

    HttpClientOptions m_options;
};

} // namespace qv
