#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <curl/curl.h>

#include "platform/result.h"

namespace qv::detail {

// One request in flight on its own multi handle, so that each wait can be bounded on its own.
struct HttpTransfer {
    explicit HttpTransfer(std::chrono::milliseconds wait_limit);
    ~HttpTransfer();
    HttpTransfer(HttpTransfer const&) = delete;
    HttpTransfer& operator=(HttpTransfer const&) = delete;

    enum class Until { Head, BodyData };
    // Drives the transfer until the head of the final answer has arrived, or body data is ready or
    // the body has ended; fails on a transfer error or when the deadline passes first.
    Result<void> wait(Until until, std::chrono::steady_clock::time_point deadline);
    std::chrono::steady_clock::time_point deadline_from_now() const;
    std::string failure_detail() const;

    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string request_url;
    std::string request_body;
    std::chrono::milliseconds wait_limit;
    char error_buffer[CURL_ERROR_SIZE] {};

    // Filled by the callbacks.
    bool block_has_location = false;
    bool head_complete = false;
    std::string pending;
    std::size_t pending_offset = 0;

    bool done = false;
    CURLcode result = CURLE_OK;
    std::string multi_error;

    // The final answer's head, captured when it is complete.
    int status = 0;
    std::string url;
    std::optional<std::uint64_t> content_length;

    void capture_head();
    bool has_pending() const { return pending_offset < pending.size(); }
};

size_t header_callback(char* data, size_t size, size_t count, void* transfer);
size_t write_callback(char* data, size_t size, size_t count, void* transfer);

} // namespace qv::detail
