#include "shell/serve/serve_front_end.h"

#include <chrono>
#include <future>
#include <thread>
#include <sys/random.h>

#include <fmt/format.h>
#include <httplib.h>

#include "shell/core/shell_app.h"

namespace qv {

namespace {

constexpr char token_header[] = "X-Quorvin-Token";
constexpr char token_cookie[] = "quorvin_token";

bool same_token(std::string_view given, std::string_view expected)
{
    // Compared without an early exit, so the time taken tells nothing about the token.
    if (expected.empty() || given.size() != expected.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}

std::string cookie_value(httplib::Request const& request, std::string_view name)
{
    auto header = request.get_header_value("Cookie");
    std::string_view rest = header;
    while (!rest.empty()) {
        auto end = rest.find(';');
        auto pair = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (pair.starts_with(' '))
            pair.remove_prefix(1);
        if (pair.starts_with(name) && pair.size() > name.size() && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
    }
    return {};
}

std::string path_of(httplib::Request const& request)
{
    std::string_view target = request.target;
    return std::string(target.substr(0, target.find('?')));
}

void send(httplib::Response& response, SchemeResponse const& scheme)
{
    response.status = scheme.status;
    for (auto const& [name, value] : scheme.headers)
        response.set_header(name, value);
    response.set_content(scheme.body, scheme.content_type);
}

// An answer goes out from where it was written, without another copy of it.
void send_answer(httplib::Response& response, std::string answer)
{
    auto body = std::make_shared<std::string>(std::move(answer));
    response.set_content_provider(body->size(), "application/json",
        [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, length);
        });
}

// The page gets the shell's script before any of its own.
std::string with_page_script(std::string const& html, std::string const& script)
{
    auto tag = "<script>" + script + "</script>";
    auto head = html.find("<head>");
    if (head == std::string::npos)
        return tag + html;
    return html.substr(0, head + 6) + tag + html.substr(head + 6);
}

} // namespace

std::string random_serve_token()
{
    unsigned char bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        auto got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0)
            filled += static_cast<std::size_t>(got);
    }
    std::string token;
    for (auto byte : bytes)
        token += fmt::format("{:02x}", byte);
    return token;
}

ServeFrontEnd::ServeFrontEnd(ServeOptions options, std::unique_ptr<Dialogs> dialogs, std::unique_ptr<Opener> opener)
    : m_options(std::move(options))
    , m_dialogs(std::move(dialogs))
    , m_opener(std::move(opener))
    , m_server(std::make_unique<httplib::Server>())
    , m_token(m_options.token && !m_options.token->empty() ? *m_options.token : random_serve_token())
{
}

ServeFrontEnd::~ServeFrontEnd() = default;

void ServeFrontEnd::stop()
{
    // The server ignores a stop before its loop runs, so wait for the loop (or for run() to end).
    while (!m_server->is_running() && !m_finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_server->stop();
}

void ServeFrontEnd::set_window_title(std::string const& title)
{
    std::lock_guard lock(m_title_mutex);
    m_title = title;
}

std::string ServeFrontEnd::window_title() const
{
    std::lock_guard lock(m_title_mutex);
    return m_title;
}

Result<void> ServeFrontEnd::run(ShellApp& app)
{
    auto& server = *m_server;
    // Small replies go out at once instead of waiting for the peer's delayed acknowledgement.
    server.set_tcp_nodelay(true);
    int port = m_options.port == 0 ? server.bind_to_any_port("127.0.0.1")
                                   : (server.bind_to_port("127.0.0.1", m_options.port) ? m_options.port : -1);
    if (port <= 0) {
        m_finished = true;
        return error(fmt::format("cannot listen on 127.0.0.1:{}", m_options.port));
    }
    auto const host = fmt::format("127.0.0.1:{}", port);
    auto const origin = "http://" + host;
    m_title = std::string(app.context().main_window.title);

    server.set_pre_routing_handler([this, host, origin](httplib::Request const& request, httplib::Response& response) {
        bool own_host = request.get_header_value("Host") == host;
        bool own_origin = !request.has_header("Origin") || request.get_header_value("Origin") == origin;
        bool entry = request.method == "GET" && path_of(request) == "/" && request.has_param("token")
            && same_token(request.get_param_value("token"), m_token);
        bool token = same_token(request.get_header_value(token_header), m_token)
            || same_token(cookie_value(request, token_cookie), m_token);
        if (own_host && own_origin && (entry || token))
            return httplib::Server::HandlerResponse::Unhandled;
        response.status = 403;
        response.set_content("forbidden", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });

    auto page = app.page_script("(text) => fetch('/__shell/invoke', {method: 'POST', credentials: 'same-origin', "
                                "headers: {'Content-Type': 'application/json'}, body: text}).then((r) => r.ok ? "
                                "r.text() : Promise.reject('shell request failed: ' + r.status))",
        origin + "/asset/");

    server.Post("/__shell/invoke", [&app](httplib::Request const& request, httplib::Response& response) {
        std::promise<std::string> answer;
        auto future = answer.get_future();
        auto once = std::make_shared<std::promise<std::string>>(std::move(answer));
        app.handle_message(request.body, PageContext {"main", PageOrigin::Local},
            [once](std::string reply) { once->set_value(std::move(reply)); });
        response.set_header("Cache-Control", "no-store");
        send_answer(response, future.get());
    });

    server.Get(".*", [this, &app, origin, page](httplib::Request const& request, httplib::Response& response) {
        auto path = path_of(request);
        if (path == "/" && request.has_param("token")) {
            response.set_header("Set-Cookie",
                fmt::format("{}={}; Path=/; HttpOnly; SameSite=Strict", token_cookie, m_token));
            response.set_redirect("/", 303);
            return;
        }
        if (path.starts_with("/asset/")) {
            std::optional<std::string> range;
            if (request.has_header("Range"))
                range = request.get_header_value("Range");
            // The asset scheme answers ranges itself; the server must not cut its reply again.
            const_cast<httplib::Request&>(request).ranges.clear();
            send(response, app.serve_asset({std::string_view(path).substr(7), range, origin}));
            return;
        }
        auto scheme = app.serve_app(path);
        if (scheme.status == 200 && scheme.content_type == "text/html")
            scheme.body = with_page_script(scheme.body, page);
        response.set_header("Cache-Control", "no-store");
        send(response, scheme);
    });

    auto setup = app.run_setup();
    if (!setup.ok()) {
        m_finished = true;
        return setup;
    }
    if (m_options.on_ready)
        m_options.on_ready(fmt::format("{}/?token={}", origin, m_token));
    server.listen_after_bind();
    m_finished = true;
    app.emit_window_event(WindowEvent::CloseRequested);
    return {};
}

} // namespace qv
