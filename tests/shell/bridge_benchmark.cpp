// The bridge round trip in serve mode over loopback HTTP: a trivial command, and a command whose
// argument is 5 MB of bytes (about 18 MB of JSON), both parsed, dispatched and answered.

#include <future>
#include <thread>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "commands/command_table.h"
#include "fake_front_end.h"
#include "shell/core/cancelling_dialogs.h"
#include "shell/core/shell_app.h"
#include "shell/core/system_opener.h"
#include "shell/serve/serve_front_end.h"

namespace qv {
namespace {

bool trivial() { return true; }
std::size_t byte_count(std::vector<std::uint8_t> const& bytes) { return bytes.size(); }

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

    std::vector<CommandEntry> entries {command<&trivial>("trivial"), command<&byte_count>("byte_count", "bytes")};
    ShellBuilder builder;
    std::unique_ptr<ServeFrontEnd> front_end;
    std::promise<std::string> ready;
    std::thread thread;
    int port = 0;
};

void round_trip(benchmark::State& state, std::string const& body)
{
    static Server server;
    httplib::Client client("127.0.0.1", server.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    httplib::Headers headers {{"X-Quorvin-Token", "bench"}};
    for (auto _ : state) {
        auto response = client.Post("/__shell/invoke", headers, body, "application/json");
        if (!response || response->status != 200 || response->body.starts_with("{\"err\""))
            state.SkipWithError("round trip failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_TrivialCommand(benchmark::State& state) { round_trip(state, R"({"cmd": "trivial", "args": {}})"); }

void BM_FiveMegabyteBytesArgument(benchmark::State& state)
{
    std::string body = R"({"cmd": "byte_count", "args": {"bytes": [)";
    for (int i = 0; i < 5 * 1024 * 1024; ++i) {
        body += std::to_string((i * 31) % 256);
        body += ',';
    }
    body.back() = ']';
    body += "}}";
    round_trip(state, body);
}

BENCHMARK(BM_TrivialCommand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiveMegabyteBytesArgument)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv

BENCHMARK_MAIN();
