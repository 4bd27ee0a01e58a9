#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace qv {

// A raw "GET /health" on 127.0.0.1:port carrying the services token: true exactly when the body
// is a JSON object whose `status` is "ok" and whose `service` is the expected name. Connecting,
// each write and each read may take `timeout`; the service must close the connection after its reply.
bool probe_service_health(std::uint16_t port, std::string_view service, std::string_view token,
    std::chrono::milliseconds timeout = std::chrono::seconds(2));

// Whether a service's failure text says that its port was taken.
bool is_port_in_use_error(std::string_view text);

} // namespace qv
