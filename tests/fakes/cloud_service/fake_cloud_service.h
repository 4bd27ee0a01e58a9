#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include <nlohmann/json.hpp>

namespace qv::testing {

// Runs the substitute cloud service (server.py) on 127.0.0.1 for the life of the object.
// See fake_http.py for the form of scripted answers and state sections.
class FakeCloudService {
public:
    enum class Transport { Http, SelfSignedHttps };

    explicit FakeCloudService(Transport transport = Transport::Http);
    ~FakeCloudService();
    FakeCloudService(FakeCloudService const&) = delete;
    FakeCloudService& operator=(FakeCloudService const&) = delete;

    // "http://127.0.0.1:<port>", without a trailing slash.
    std::string const& base_url() const { return m_base_url; }
    std::string url(std::string_view path) const { return m_base_url + std::string(path); }

    // Queues the next answers of an endpoint (path exact, or a prefix ending in "*").
    void script(std::string_view method, std::string_view path, nlohmann::json responses);
    void set_state(nlohmann::json const& sections);
    nlohmann::json state();

    // Every request recorded so far, oldest first, optionally only those of one method and path.
    std::vector<nlohmann::json> requests();
    std::vector<nlohmann::json> requests(std::string_view method, std::string_view path);
    // A recorded request's body exactly as it arrived.
    static std::string raw_body(nlohmann::json const& request);

private:
    nlohmann::json control(std::string_view method, std::string_view name, nlohmann::json const& body);

    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
    std::string m_base_url;
};

} // namespace qv::testing
