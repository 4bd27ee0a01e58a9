// The bridge round trip in serve mode over loopback HTTP, measured against bare references in the
// same run: a trivial command with 1, 4 and 16 clients against a bare loopback HTTP server answering
// the same bytes, and a 20 MB file read through read_security_scoped_file against reading and
// formatting it in C plus sending the formatted answer from the bare server.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "../commands/bodies/answer_references.h"
#include "commands/bodies/file_commands.h"
#include "commands/command_table.h"
#include "fake_front_end.h"
#include "shell/core/cancelling_dialogs.h"
#include "shell/core/shell_app.h"
#include "shell/core/system_opener.h"
#include "shell/serve/serve_front_end.h"
#include "state/app_paths.h"
#include "support/against_reference.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

bool trivial() { return true; }
std::size_t byte_count(std::vector<std::uint8_t> const& bytes) { return bytes.size(); }

constexpr std::string_view trivial_body = R"({"cmd": "trivial", "args": {}})";

// A data folder with a 20 MB file in it.
struct DataFolder {
    DataFolder()
    {
        if (!set_app_paths(AppPaths {.data_dir = folder.path(), .dev_root = folder.path()}).ok())
            throw std::runtime_error("cannot set the application paths");
        std::string bytes(20 * 1024 * 1024, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 31 % 256);
        testing::write_file(big_file, bytes);
    }
    testing::TempDir folder;
    fs::path big_file = folder / "tasks" / "big" / "inpainted.png";
};

struct Server {
    Server()
    {
        ServeOptions options;
        options.token = "bench";
        options.on_ready = [this](std::string const& url) { ready.set_value(url); };
        front_end = std::make_unique<ServeFrontEnd>(std::move(options), std::make_unique<CancellingDialogs>(),
            std::make_unique<SystemOpener>());
        builder.invoke_handler(testing::invoke_handler_for(entries));
        thread = std::thread([this] { (void)builder.run({}, *front_end); });
        auto url = ready.get_future().get();
        port = std::stoi(url.substr(url.find(':', 5) + 1));
    }
    ~Server()
    {
        front_end->stop();
        thread.join();
    }

    std::vector<CommandEntry> entries {command<&trivial>("trivial"), command<&byte_count>("byte_count", "bytes"),
        command<&bodies::read_security_scoped_file>("read_security_scoped_file", "path")};
    ShellBuilder builder;
    std::unique_ptr<ServeFrontEnd> front_end;
    std::promise<std::string> ready;
    std::thread thread;
    int port = 0;
};

// The reference: a bare loopback HTTP/1.1 server, one thread per connection, that reads each request
// (head and Content-Length body) and answers it with fixed bytes, keeping the connection open.
class BareServer {
public:
    explicit BareServer(std::string body)
        : m_response("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
              + std::to_string(body.size()) + "\r\n\r\n" + body)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_listener, 128) != 0
            || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("bare server cannot listen");
        port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { accept_loop(); });
    }
    ~BareServer()
    {
        m_stopping = true;
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_acceptor.join();
        for (auto& connection : m_connections)
            connection.join();
    }

    int port = 0;

private:
    void accept_loop()
    {
        for (;;) {
            int const client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            int one = 1;
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            m_connections.emplace_back([this, client] { serve(client); });
        }
    }

    void serve(int client)
    {
        std::string buffer;
        char chunk[65536];
        for (;;) {
            auto head_end = buffer.find("\r\n\r\n");
            while (head_end == std::string::npos) {
                auto got = read(client, chunk, sizeof chunk);
                if (got <= 0) {
                    close(client);
                    return;
                }
                buffer.append(chunk, static_cast<std::size_t>(got));
                head_end = buffer.find("\r\n\r\n");
            }
            std::size_t body_length = 0;
            if (auto at = buffer.find("Content-Length: "); at != std::string::npos && at < head_end)
                body_length = std::stoul(buffer.substr(at + 16));
            while (buffer.size() < head_end + 4 + body_length) {
                auto got = read(client, chunk, sizeof chunk);
                if (got <= 0) {
                    close(client);
                    return;
                }
                buffer.append(chunk, static_cast<std::size_t>(got));
            }
            buffer.erase(0, head_end + 4 + body_length);
            for (std::size_t sent = 0; sent < m_response.size();) {
                auto wrote = write(client, m_response.data() + sent, m_response.size() - sent);
                if (wrote <= 0) {
                    close(client);
                    return;
                }
                sent += static_cast<std::size_t>(wrote);
            }
        }
    }

    std::string m_response;
    int m_listener = -1;
    std::atomic<bool> m_stopping = false;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
};

DataFolder& data_folder()
{
    static DataFolder folder;
    return folder;
}

Server& server()
{
    data_folder();
    static Server server;
    return server;
}

httplib::Headers const token_headers {{"X-Quorvin-Token", "bench"}};

struct Latencies {
    double p50_us = 0;
    double p99_us = 0;
    double worst_us = 0;
};

// `clients` threads, each with its own kept-alive connection, post the body `requests` times.
Latencies measure_clients(int port, int clients, int requests, std::string_view body)
{
    std::vector<std::vector<double>> per_client(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    std::atomic<bool> failed = false;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(10, 0);
            auto& times = per_client[static_cast<std::size_t>(c)];
            for (int i = 0; i < requests; ++i) {
                auto const start = std::chrono::steady_clock::now();
                auto response = client.Post("/__shell/invoke", token_headers, std::string(body), "application/json");
                times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
                if (!response || response->status != 200)
                    failed = true;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    if (failed)
        throw std::runtime_error("a round trip failed");
    std::vector<double> all;
    for (auto const& times : per_client)
        all.insert(all.end(), times.begin(), times.end());
    std::sort(all.begin(), all.end());
    return {all[all.size() / 2], all[all.size() * 99 / 100], all.back()};
}

// The trivial command, 2,000 requests per client.
void BM_TrivialCommandAgainstBareServer(benchmark::State& state)
{
    int const clients = static_cast<int>(state.range(0));
    int const requests = 2000;
    BareServer bare(R"({"ok":true})");
    Latencies ours;
    Latencies reference;
    for (auto _ : state) {
        reference = measure_clients(bare.port, clients, requests, trivial_body);
        ours = measure_clients(server().port, clients, requests, trivial_body);
    }
    state.counters["p50_us"] = ours.p50_us;
    state.counters["p99_us"] = ours.p99_us;
    state.counters["worst_us"] = ours.worst_us;
    state.counters["bare_p50_us"] = reference.p50_us;
    state.counters["bare_p99_us"] = reference.p99_us;
    state.counters["bare_worst_us"] = reference.worst_us;
    state.counters["p50_ratio"] = ours.p50_us / reference.p50_us;
    state.counters["p99_ratio"] = ours.p99_us / reference.p99_us;
}
BENCHMARK(BM_TrivialCommandAgainstBareServer)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseRealTime();

// A 20 MB file read through the bridge (about 75 MB of answer) against the C read-and-format
// reference plus the bare server sending that answer; memory against the answer held once.
void BM_TwentyMegabyteFileAgainstReference(benchmark::State& state)
{
    auto& folder = data_folder();
    auto const body = nlohmann::json {{"cmd", "read_security_scoped_file"}, {"args", {{"path", folder.big_file}}}}.dump();
    std::size_t formatted_length = 0;
    char* formatted = reference_bytes_json(folder.big_file.c_str(), &formatted_length);
    BareServer bare("{\"ok\":" + std::string(formatted, formatted_length) + "}");
    std::free(formatted);

    httplib::Client ours_client("127.0.0.1", server().port);
    httplib::Client bare_client("127.0.0.1", bare.port);
    for (auto* client : {&ours_client, &bare_client}) {
        client->set_keep_alive(true);
        client->set_read_timeout(60, 0);
    }
    std::size_t answer_bytes = 0;
    auto const ours = [&] {
        auto response = ours_client.Post("/__shell/invoke", token_headers, body, "application/json");
        if (!response || response->status != 200 || !response->body.starts_with("{\"ok\":["))
            throw std::runtime_error("the file read failed");
        answer_bytes = response->body.size();
    };
    auto const transfer = [&] { (void)bare_client.Post("/__shell/invoke", token_headers, body, "application/json"); };
    auto const reference = [&] {
        std::size_t length = 0;
        std::free(reference_bytes_json(folder.big_file.c_str(), &length));
        transfer();
    };
    testing::compare_with_reference(state, ours, reference, 3);
    double const ours_memory = testing::peak_memory_rise(ours);
    // The bare server holds its answer from the start; the least a server can hold is that answer once.
    double const reference_memory = testing::peak_memory_rise(transfer) + static_cast<double>(answer_bytes);
    state.counters["answer_mb"] = static_cast<double>(answer_bytes) / 1e6;
    state.counters["peak_memory_mb"] = ours_memory / 1e6;
    state.counters["bare_peak_memory_mb"] = reference_memory / 1e6;
    state.counters["memory_ratio"] = ours_memory / reference_memory;
}
BENCHMARK(BM_TwentyMegabyteFileAgainstReference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace qv

BENCHMARK_MAIN();
