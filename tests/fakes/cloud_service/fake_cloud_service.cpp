#include "fakes/cloud_service/fake_cloud_service.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include <httplib.h>

extern char** environ;

namespace qv::testing {

FakeCloudService::FakeCloudService(Transport transport)
{
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    std::string script = QV_FAKE_CLOUD_SERVICE_SCRIPT;
    char const* argv[] = { "/usr/bin/python3", script.c_str(),
        transport == Transport::SelfSignedHttps ? "--self-signed-tls" : nullptr, nullptr };
    int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    m_stdin = input[1];
    if (spawned != 0) {
        close(output[0]);
        throw std::runtime_error("could not start the substitute cloud service");
    }
    std::string line;
    char c;
    while (read(output[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(output[0]);
    std::string const prefix = "listening ";
    if (!line.starts_with(prefix))
        throw std::runtime_error("the substitute cloud service did not start: " + line);
    m_base_url = line.substr(prefix.size());
    m_port = std::stoi(m_base_url.substr(m_base_url.rfind(':') + 1));
}

FakeCloudService::~FakeCloudService()
{
    if (m_stdin >= 0)
        close(m_stdin);
    if (m_pid <= 0)
        return;
    for (int i = 0; i < 200; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

nlohmann::json FakeCloudService::control(std::string_view method, std::string_view name, nlohmann::json const& body)
{
    if (m_base_url.starts_with("https:"))
        throw std::runtime_error("the https substitute takes no control calls");
    httplib::Client client("127.0.0.1", m_port);
    std::string path = "/__control/" + std::string(name);
    auto result = method == "GET" ? client.Get(path) : client.Post(path, body.dump(), "application/json");
    if (!result || result->status != 200)
        throw std::runtime_error("control call failed: " + path);
    return nlohmann::json::parse(result->body);
}

void FakeCloudService::script(std::string_view method, std::string_view path, nlohmann::json responses)
{
    control("POST", "script", { { "method", method }, { "path", path }, { "responses", std::move(responses) } });
}

void FakeCloudService::set_state(nlohmann::json const& sections) { control("POST", "state", sections); }

nlohmann::json FakeCloudService::state() { return control("GET", "state", nullptr); }

std::vector<nlohmann::json> FakeCloudService::requests()
{
    auto all = control("GET", "requests", nullptr);
    return { all.begin(), all.end() };
}

std::vector<nlohmann::json> FakeCloudService::requests(std::string_view method, std::string_view path)
{
    std::vector<nlohmann::json> chosen;
    for (auto& request : requests()) {
        if (request["method"] == method && request["path"] == path)
            chosen.push_back(request);
    }
    return chosen;
}

std::string FakeCloudService::raw_body(nlohmann::json const& request)
{
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : request.at("body_base64").get<std::string>()) {
        if (c == '=')
            break;
        buffer = (buffer << 6) | static_cast<unsigned>(alphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return bytes;
}

} // namespace qv::testing
