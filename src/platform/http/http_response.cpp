/*
 * Serves the head and body of an HTTP answer out of the HttpTransfer it owns. The head getters
 * read fields the transfer has already filled, while both body readers call wait to drive the
 * transfer and then take bytes from its pending buffer. They share pending_offset, so read_all
 * after read_some returns only what is left.
 */
#include "platform/http/http_response.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "platform/http/http_status.h"
#include "platform/http/http_transfer.h"

namespace qv {

HttpResponse::HttpResponse(std::unique_ptr<detail::HttpTransfer> transfer)
    : m_transfer(std::move(transfer))
{
}

HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

int HttpResponse::status() const { return m_transfer->status; }

std::string const& HttpResponse::url() const { return m_transfer->url; }

std::optional<std::uint64_t> HttpResponse::content_length() const { return m_transfer->content_length; }

Result<void> HttpResponse::error_for_status() const
{
    // A redirect that was not followed passes too: 304 is no error, 400 is.
    if (status() < 400)
        return {};
    return error(fmt::format("HTTP status {} for url ({})", status_text(status()), url()));
}

static Error body_error(detail::HttpTransfer const& transfer, std::string const& detail)
{
    return error(fmt::format("error reading response body from url ({}): {}", transfer.url, detail));
}

Result<std::string> HttpResponse::read_all()
{
    auto& transfer = *m_transfer;
    // The whole body is one wait: one deadline bounds every step of it.
    auto const deadline = transfer.deadline_from_now();
    std::string body;
    while (true) {
        // Starts at pending_offset to skip what read_some has already handed out.
        body.append(transfer.pending, transfer.pending_offset);
        transfer.pending.clear();
        transfer.pending_offset = 0;
        // Tested after the append, so the last bytes are in the body; a failed transfer goes on to
        // wait, which returns the error, and the partial body is dropped.
        if (transfer.done && transfer.result == CURLE_OK && transfer.multi_error.empty())
            return body;
        if (auto waited = transfer.wait(detail::HttpTransfer::Until::BodyData, deadline); !waited.ok())
            return body_error(transfer, waited.error());
    }
}

Result<std::size_t> HttpResponse::read_some(std::span<char> buffer)
{
    auto& transfer = *m_transfer;
    if (buffer.empty())
        return std::size_t { 0 };
    if (auto waited = transfer.wait(detail::HttpTransfer::Until::BodyData, transfer.deadline_from_now()); !waited.ok())
        return body_error(transfer, waited.error());
    // At the end of the body wait succeeds with nothing pending, which makes this 0.
    std::size_t count = std::min(buffer.size(), transfer.pending.size() - transfer.pending_offset);
    std::memcpy(buffer.data(), transfer.pending.data() + transfer.pending_offset, count);
    transfer.pending_offset += count;
    return count;
}

} // namespace qv
