/*
 * Runs one libcurl transfer step by step on the caller's thread. wait performs work until the head
 * or body data it was asked for is there, and libcurl calls header_callback and write_callback
 * from inside that work. The callbacks record the head and collect body bytes in pending, and wait
 * looks at those same fields to decide whether to stop. Since nothing runs between waits, no
 * locking is involved, and a body moves on only while somebody waits for it.
 */
#include "platform/http/http_transfer.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/text.h"

namespace qv::detail {

namespace {

// Answers that libcurl follows when they carry a Location header.
bool is_followed_redirect(long status)
{
    return status == 300 || status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

HttpTransfer::HttpTransfer(std::chrono::milliseconds limit)
    : multi(curl_multi_init())
    , easy(curl_easy_init())
    , wait_limit(limit)
{
}

HttpTransfer::~HttpTransfer()
{
    // The easy handle leaves the multi handle before either is cleaned up, and the header list
    // goes last because the easy handle may still refer to it.
    if (multi && easy)
        curl_multi_remove_handle(multi, easy);
    if (easy)
        curl_easy_cleanup(easy);
    if (multi)
        curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
}

void HttpTransfer::capture_head()
{
    head_complete = true;
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    status = static_cast<int>(code);
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    url = effective ? effective : request_url;
    curl_off_t length = -1;
    // libcurl gives -1 for an unknown length, which leaves content_length empty; a stated 0 is
    // kept as 0.
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0)
        content_length = static_cast<std::uint64_t>(length);
}

std::string HttpTransfer::failure_detail() const
{
    if (!multi_error.empty())
        return multi_error;
    if (error_buffer[0] != '\0')
        return error_buffer;
    return curl_easy_strerror(result);
}

std::chrono::steady_clock::time_point HttpTransfer::deadline_from_now() const
{
    return std::chrono::steady_clock::now() + wait_limit;
}

Result<void> HttpTransfer::wait(Until until, std::chrono::steady_clock::time_point deadline)
{
    auto reached = [&] { return until == Until::Head ? head_complete : has_pending(); };
    while (!reached()) {
        // Reached only when the goal is not met, so bytes that came in before a failure are still
        // handed out first and the error follows on a later wait.
        if (done) {
            if (result != CURLE_OK || !multi_error.empty())
                return error(failure_detail());
            if (!head_complete)
                capture_head();
            return {};
        }
        int running = 0;
        if (auto code = curl_multi_perform(multi, &running); code != CURLM_OK) {
            done = true;
            multi_error = curl_multi_strerror(code);
            continue;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                done = true;
                result = message->data.result;
            }
        }
        if (reached() || done)
            continue;
        // Checked after a round of work, so even a deadline already past gets one attempt.
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return error(fmt::format("operation timed out after {} ms", wait_limit.count()));
        // The cast rounds down, so 0.4 ms left would become a poll of 0 and a busy loop; adding 1
        // makes it 1 ms. With 30 s left the cap gives 1000 ms and the loop comes round again.
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<long long>(remaining, 1000)), nullptr);
    }
    return {};
}

size_t header_callback(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<HttpTransfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        transfer.block_has_location = false;
    } else if (ascii_lowercase(line.substr(0, 9)) == "location:") {
        transfer.block_has_location = true;
    } else if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &code);
        bool interim = code < 200;
        // A 302 with Location is passed over and the 200 after it is captured; a 302 without
        // Location is itself the final answer.
        bool followed = is_followed_redirect(code) && transfer.block_has_location;
        if (!interim && !followed)
            transfer.capture_head();
    }
    return size * count;
}

size_t write_callback(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<HttpTransfer*>(user);
    if (!transfer.head_complete)
        transfer.capture_head();
    // Space is reclaimed only once all is read; otherwise unread bytes stay in front of the new
    // ones.
    if (transfer.pending_offset == transfer.pending.size()) {
        transfer.pending.clear();
        transfer.pending_offset = 0;
    }
    transfer.pending.append(data, size * count);
    return size * count;
}

} // namespace qv::detail
