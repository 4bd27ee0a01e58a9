#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/result.h"

namespace qv {

namespace detail {
struct HttpTransfer;
}

// A response whose head has arrived; its body is read on demand. Every read below is one wait,
// bounded by the client's limit on its own.
class HttpResponse {
public:
    explicit HttpResponse(std::unique_ptr<detail::HttpTransfer> transfer);
    HttpResponse(HttpResponse&&) noexcept;
    HttpResponse& operator=(HttpResponse&&) noexcept;
    ~HttpResponse();

    int status() const;
    bool is_success() const { return status() >= 200 && status() <= 299; }
    // The address that answered, after redirects.
    std::string const& url() const;
    // The body length the answer states, if it states one.
    std::optional<std::uint64_t> content_length() const;

    // Fails for a status of 400 or more with a text that names the status and the address.
    Result<void> error_for_status() const;

    // The whole body as bytes.
    Result<std::string> read_all();
    // Up to buffer.size() bytes of the body; 0 at its end.
    Result<std::size_t> read_some(std::span<char> buffer);

private:
    std::unique_ptr<detail::HttpTransfer> m_transfer;
};

} // namespace qv
