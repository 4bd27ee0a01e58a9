#include "engine/service_health.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/process/unique_fd.h"
#include "platform/text.h"

namespace qv {

namespace {

bool connect_within(int fd, sockaddr_in const& address, std::chrono::milliseconds timeout)
{
    if (::connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    pollfd polled { fd, POLLOUT, 0 };
    if (::poll(&polled, 1, static_cast<int>(timeout.count())) != 1)
        return false;
    int failure = 0;
    socklen_t length = sizeof failure;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) == 0 && failure == 0;
}

void set_blocking_timeouts(int fd, std::chrono::milliseconds timeout)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    timeval limit {};
    limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool send_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        auto const sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::optional<std::string> receive_to_end(int fd)
{
    std::string reply;
    char buffer[8192];
    for (;;) {
        auto const count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return reply;
        reply.append(buffer, static_cast<std::size_t>(count));
    }
}

std::string_view reply_body(std::string_view reply)
{
    auto const head_end = reply.find("\r\n\r\n");
    if (head_end == std::string_view::npos)
        return {};
    auto body = reply.substr(head_end + 4);
    return body.substr(0, body.find("\r\n\r\n"));
}

} // namespace

bool probe_service_health(std::uint16_t port, std::string_view service, std::string_view token,
    std::chrono::milliseconds timeout)
{
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid())
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!connect_within(fd.get(), address, timeout))
        return false;
    set_blocking_timeouts(fd.get(), timeout);

    std::string const request = fmt::format(
        "GET /health HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\nConnection: close\r\n\r\n", port, token);
    if (!send_all(fd.get(), request))
        return false;
    auto const reply = receive_to_end(fd.get());
    if (!reply || !is_valid_utf8(*reply))
        return false;
    auto const body = trim(reply_body(*reply));
    if (body.empty())
        return false;
    auto const value = nlohmann::json::parse(body, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return false;
    auto const status = value.find("status");
    auto const name = value.find("service");
    return status != value.end() && status->is_string() && status->get_ref<std::string const&>() == "ok"
        && name != value.end() && name->is_string() && name->get_ref<std::string const&>() == service;
}

bool is_port_in_use_error(std::string_view text)
{
    return text.find("Address already in use") != std::string_view::npos || text.find("Errno 48") != std::string_view::npos;
}

} // namespace qv
