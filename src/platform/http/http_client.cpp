#include "platform/http/http_client.h"

#include <mutex>

#include <fmt/format.h>

#include "platform/environment.h"
#include "platform/http/http_transfer.h"
#include "platform/text.h"

namespace qv {

namespace {

constexpr long max_redirects = 10;

CURLcode global_init_result()
{
    static CURLcode const result = curl_global_init(CURL_GLOBAL_DEFAULT);
    return result;
}

std::optional<std::string> first_env_var(std::initializer_list<char const*> names)
{
    for (auto const* name : names) {
        if (auto value = env_var(name); value && !value->empty())
            return value;
    }
    return std::nullopt;
}

struct ProxySettings {
    std::string proxy;
    std::string no_proxy;
};

// Proxy settings are read here, under the environment lock, and handed to libcurl explicitly, so that
// libcurl never reads the environment while another thread may change it.
ProxySettings proxy_settings(ProxyUse use, std::string_view url)
{
    if (use == ProxyUse::None)
        return { "", "*" };
    bool https = ascii_lowercase(url.substr(0, 6)) == "https:";
    auto proxy = https ? first_env_var({ "https_proxy", "HTTPS_PROXY" }) : first_env_var({ "http_proxy" });
    if (!proxy)
        proxy = first_env_var({ "all_proxy", "ALL_PROXY" });
    return { proxy.value_or(""), first_env_var({ "no_proxy", "NO_PROXY" }).value_or("") };
}

// A header value may hold visible ASCII, blanks, tabs and bytes above 0x7F; anything else (CR and LF
// above all) could end the header early.
bool is_valid_header_value(std::string_view value)
{
    for (unsigned char c : value) {
        if (c == '\t')
            continue;
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

std::string url_with_query(CURL* easy, HttpRequest const& request)
{
    if (request.query.empty())
        return request.url;
    std::string url = request.url;
    char separator = url.find('?') == std::string::npos ? '?' : '&';
    for (auto const& [name, value] : request.query) {
        char* escaped_name = curl_easy_escape(easy, name.data(), static_cast<int>(name.size()));
        char* escaped_value = curl_easy_escape(easy, value.data(), static_cast<int>(value.size()));
        url += fmt::format("{}{}={}", separator, escaped_name ? escaped_name : "", escaped_value ? escaped_value : "");
        curl_free(escaped_name);
        curl_free(escaped_value);
        separator = '&';
    }
    return url;
}

Error send_error(std::string_view url, std::string_view detail)
{
    return error(fmt::format("error sending request for url ({}): {}", url, detail));
}

} // namespace

HttpRequest HttpRequest::get(std::string url)
{
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

HttpRequest HttpRequest::post_json(std::string url, std::string json_text)
{
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = std::move(url);
    request.content_type = "application/json";
    request.body = std::move(json_text);
    return request;
}

HttpRequest HttpRequest::post_form(std::string url, MultipartForm const& form)
{
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = std::move(url);
    request.content_type = form.content_type();
    request.body = form.body();
    return request;
}

Result<HttpClient> HttpClient::build(HttpClientOptions options)
{
    if (auto code = global_init_result(); code != CURLE_OK)
        return error(curl_easy_strerror(code));
    return HttpClient(options);
}

Result<HttpResponse> HttpClient::send(HttpRequest const& request) const
{
    auto transfer = std::make_unique<detail::HttpTransfer>(m_options.wait_limit);
    auto& t = *transfer;
    if (!t.multi || !t.easy)
        return send_error(request.url, "out of memory");
    t.request_url = url_with_query(t.easy, request);
    t.url = t.request_url;

    auto append_header = [&](std::string const& line) {
        t.headers = curl_slist_append(t.headers, line.c_str());
    };
    if (request.bearer_token) {
        if (!is_valid_header_value(*request.bearer_token))
            return send_error(t.request_url, "invalid header value for Authorization");
        append_header("Authorization: Bearer " + *request.bearer_token);
    }
    if (request.content_type)
        append_header("Content-Type: " + *request.content_type);
    // No "Expect: 100-continue" round trip before large bodies.
    append_header("Expect:");

    auto proxy = proxy_settings(m_options.proxy, t.request_url);
    CURL* easy = t.easy;
    CURLcode setup = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (setup == CURLE_OK)
            setup = curl_easy_setopt(easy, option, value);
    };
    set(CURLOPT_URL, t.request_url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, max_redirects);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_PROXY, proxy.proxy.c_str());
    set(CURLOPT_NOPROXY, proxy.no_proxy.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_options.wait_limit.count()));
    set(CURLOPT_ERRORBUFFER, t.error_buffer);
    set(CURLOPT_HEADERFUNCTION, &detail::header_callback);
    set(CURLOPT_HEADERDATA, &t);
    set(CURLOPT_WRITEFUNCTION, &detail::write_callback);
    set(CURLOPT_WRITEDATA, &t);
    set(CURLOPT_HTTPHEADER, t.headers);
    if (request.method == HttpMethod::Post) {
        t.request_body = request.body;
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDS, t.request_body.data());
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request_body.size()));
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    if (setup != CURLE_OK)
        return send_error(t.request_url, curl_easy_strerror(setup));
    if (auto code = curl_multi_add_handle(t.multi, easy); code != CURLM_OK)
        return send_error(t.request_url, curl_multi_strerror(code));

    if (auto waited = t.wait(detail::HttpTransfer::Until::Head, t.deadline_from_now()); !waited.ok())
        return send_error(t.request_url, waited.error());
    return HttpResponse(std::move(transfer));
}

} // namespace qv
