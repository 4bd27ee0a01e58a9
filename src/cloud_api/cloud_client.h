#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cloud_api/cloud_records.h"
#include "platform/http/http_client.h"
#include "platform/result.h"

// The backend's calls to the cloud service. Each call builds its own client, reads the cloud API
// address at that moment and makes one request; nothing is retried, cached, stored or logged here.
// The access token is sent as the bearer credential exactly as given.
namespace qv {

// A client whose time limit bounds each wait of a request on its own.
// Fails with "failed to build HTTP client: {}".
Result<HttpClient> build_http_client(std::uint64_t timeout_seconds);

// POST {base}/points/cloud-task/debit. A 409 answer gives the service's non-blank `message`
// (unchanged) or "积分余额不足。". A failure after a 2xx answer whose body could not be read may
// still have taken the points: it is marked so the caller can ask for them back.
struct CloudTaskDebit {
    Result<CloudTaskDebitResponse> result;
    bool maybe_charged = false;
};
CloudTaskDebit debit_cloud_task_points(std::string_view access_token, std::string_view client_task_id,
    std::string_view product_type, std::string_view model_key);

// POST {base}/tasks/multipart with the parts productType, input, clientTaskId and image, in that order.
Result<CloudTaskResponse> create_cloud_task(std::string_view access_token, std::string_view product_type,
    std::string_view client_task_id, nlohmann::json const& input, std::filesystem::path const& image_path);

// The upload's file name (the path's last component, or "image.png") and its content type, judged
// by the lower-cased name's ending alone.
struct UploadName {
    std::string file_name;
    std::string content_type;
};
UploadName upload_name_for(std::filesystem::path const& image_path);

// One poll of GET {base}/tasks/{id}. A failure tells whether trying again may help: no answer, a
// body cut off, or a status of 500 or more.
struct CloudTaskFetch {
    Result<CloudTaskResponse> result;
    bool transient_failure = false;
};
CloudTaskFetch fetch_cloud_task(std::string_view access_token, std::string_view cloud_task_id);

// POST {base}/points/cloud-task/refund; any status below 400 is success and the body is not read.
Result<void> refund_cloud_task_points(std::string_view access_token, std::string_view client_task_id);

// GET of an absolute address without credentials; the whole body in memory.
Result<std::string> download_artifact_bytes(std::string_view url);

// Downloads completely, then creates the destination's folders and writes the file, replacing it.
Result<void> download_artifact_to_file(std::string_view url, std::filesystem::path const& destination);

// The trimmed `url` of the first element of `output.artifacts` whose `kind` is exactly "image" and
// whose `url` is a non-blank text.
std::optional<std::string> find_image_artifact_url(nlohmann::json const& output);

} // namespace qv
