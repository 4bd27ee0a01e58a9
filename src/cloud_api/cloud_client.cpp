/*
 * Makes the HTTP calls behind one cloud translation: debiting points, creating the task, polling
 * it, refunding, and downloading the image. The calls share a pattern of building a client,
 * sending, checking the status and, where the body matters, reading and parsing it. Debit and poll
 * return a flag beside their result, because the caller has to decide between refunding and giving
 * up, or polling again. Nothing is remembered between calls, so their order is up to the caller.
 */
#include "cloud_api/cloud_client.h"

#include <fmt/format.h>

#include "platform/paths/file_io.h"
#include "platform/paths/file_ops.h"
#include "platform/text.h"
#include "state/ui_language.h"

namespace qv {

namespace {

// The timeouts are in seconds; creating a task gets the longest one, as that request also uploads
// the image.
constexpr std::uint64_t debit_timeout = 60;
constexpr std::uint64_t create_timeout = 300;
constexpr std::uint64_t poll_timeout = 60;
constexpr std::uint64_t refund_timeout = 60;
constexpr std::uint64_t download_timeout = 180;
// Counted in Unicode characters by first_chars, not in bytes.
constexpr std::size_t create_error_body_chars = 800;

// Joins the two parts without adding a separator, so the path must begin with "/".
std::string cloud_url(std::string_view path)
{
    return fmt::format("{}{}", current_cloud_api_base_url(), path);
}

HttpRequest with_bearer(HttpRequest request, std::string_view access_token)
{
    request.bearer_token = std::string(access_token);
    return request;
}

// The first `count` Unicode scalar values of valid UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t count)
{
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size() && seen < count; ++seen) {
        // Steps over a lead byte, then over its continuation bytes (10xxxxxx), so a character is
        // never cut in half. For "é!" and a count of 1, the index goes from 0 to 1, then to 2 past
        // the second byte of "é", and the result is those two bytes.
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return text.substr(0, at);
}

} // namespace

Result<HttpClient> build_http_client(std::uint64_t timeout_seconds)
{
    auto client = HttpClient::build({ std::chrono::seconds(timeout_seconds) });
    if (!client.ok())
        return error("failed to build HTTP client: " + client.error());
    return client;
}

CloudTaskDebit debit_cloud_task_points(std::string_view access_token, std::string_view client_task_id,
    std::string_view product_type, std::string_view model_key)
{
    auto client = build_http_client(debit_timeout);
    // Nothing has been sent yet, so maybe_charged keeps its default of false.
    if (!client.ok())
        return { client.release_error() };
    nlohmann::json body = {
        { "clientTaskId", client_task_id },
        { "modelKey", model_key },
        { "productType", product_type },
    };
    auto request = with_bearer(HttpRequest::post_json(cloud_url("/points/cloud-task/debit"), write_json_text(body)),
        access_token);
    auto response = client.value().send(request);
    if (!response.ok())
        return { error("cloud points debit request failed: " + response.error()) };
    // Noted before the body is read: if reading then fails, a 2xx status means the debit may have
    // gone through, and the flag tells the caller so.
    bool const success = response.value().is_success();
    auto bytes = response.value().read_all();
    if (!bytes.ok())
        return { error("cloud points debit read body failed: " + bytes.error()), success };
    auto text = lossy_utf8(bytes.value());
    int status = response.value().status();

    // Handled before the general failure branch, so that the user sees the service's own wording
    // without a technical prefix. A body that does not parse, or a missing or blank message, leads
    // to the fixed text. The flag stays false, so no refund is requested.
    if (status == 409) {
        auto refusal = parse_json_as<NestHttpErrorBody>(text);
        if (refusal.ok() && refusal.value().message && !trim(*refusal.value().message).empty())
            return { error(*refusal.value().message) };
        return { error("积分余额不足。") };
    }
    if (!success)
        return { error(fmt::format("cloud points debit failed: {} {}", status_text(status), text)) };
    auto debit = parse_json_as<CloudTaskDebitResponse>(text);
    // The status was 2xx, so the points may be gone even though the answer is unreadable.
    if (!debit.ok())
        return { error("failed to parse cloud points debit response: " + debit.error()), true };
    return { std::move(debit) };
}

UploadName upload_name_for(std::filesystem::path const& image_path)
{
    // The name is empty for a path that ends in a slash, and it may hold bytes that are not UTF-8;
    // both cases use the fallback name.
    auto const name = image_path.filename().native();
    std::string file_name = !name.empty() && is_valid_utf8(name) ? name : "image.png";
    // Lowered only for the comparison: "Photo.JPEG" is uploaded under that name as image/jpeg,
    // while "scan.gif" matches no ending and stays image/png.
    auto lowered = ascii_lowercase(file_name);
    std::string content_type = "image/png";
    if (lowered.ends_with(".jpg") || lowered.ends_with(".jpeg"))
        content_type = "image/jpeg";
    else if (lowered.ends_with(".webp"))
        content_type = "image/webp";
    return { file_name, content_type };
}

Result<CloudTaskResponse> create_cloud_task(std::string_view access_token, std::string_view product_type,
    std::string_view client_task_id, nlohmann::json const& input, std::filesystem::path const& image_path)
{
    // Read before anything is sent, so an unreadable image fails without creating a cloud task.
    auto image = read_file_bytes(image_path);
    if (!image.ok())
        return error("failed to read image file: " + image.error());
    auto upload = upload_name_for(image_path);

    MultipartForm form;
    form.add_text("productType", product_type);
    form.add_text("input", write_json_text(input));
    form.add_text("clientTaskId", client_task_id);
    form.add_file("image", upload.file_name, upload.content_type, image.value());

    auto client = TRY(build_http_client(create_timeout));
    auto response = client.send(with_bearer(HttpRequest::post_form(cloud_url("/tasks/multipart"), form), access_token));
    if (!response.ok())
        return error("failed to create cloud task: " + response.error());
    auto bytes = response.value().read_all();
    if (!bytes.ok())
        return error("failed to read cloud task create response: " + bytes.error());
    auto text = lossy_utf8(bytes.value());

    // Checked after the body is read, because the error message quotes the start of it.
    if (!response.value().is_success()) {
        return error(fmt::format("failed to create cloud task: {} {}", status_text(response.value().status()),
            first_chars(text, create_error_body_chars)));
    }
    auto task = parse_json_as<CloudTaskResponse>(text);
    if (!task.ok())
        return error("failed to parse cloud task create response: " + task.error());
    return task;
}

CloudTaskFetch fetch_cloud_task(std::string_view access_token, std::string_view cloud_task_id)
{
    auto client = build_http_client(poll_timeout);
    if (!client.ok())
        return { client.release_error() };
    auto response = client.value().send(
        with_bearer(HttpRequest::get(cloud_url(fmt::format("/tasks/{}", cloud_task_id))), access_token));
    if (!response.ok())
        return { error("failed to poll cloud task: " + response.error()), true };
    // A 503 is marked as worth another poll, a 404 is not.
    if (auto status = response.value().error_for_status(); !status.ok())
        return { error("failed to poll cloud task: " + status.error()), response.value().status() >= 500 };
    auto bytes = response.value().read_all();
    if (!bytes.ok())
        return { error("failed to parse cloud task poll response: " + bytes.error()), true };
    auto task = parse_json_as<CloudTaskResponse>(lossy_utf8(bytes.value()));
    // The whole body arrived but does not fit the record, so the failure is left marked as
    // permanent, unlike a body that could not be read.
    if (!task.ok())
        return { error("failed to parse cloud task poll response: error decoding response body: " + task.error()) };
    return { task.release_value() };
}

Result<void> refund_cloud_task_points(std::string_view access_token, std::string_view client_task_id)
{
    auto client = TRY(build_http_client(refund_timeout));
    nlohmann::json body = { { "clientTaskId", client_task_id } };
    auto response = client.send(
        with_bearer(HttpRequest::post_json(cloud_url("/points/cloud-task/refund"), write_json_text(body)), access_token));
    if (!response.ok())
        return error("cloud points refund failed: " + response.error());
    // An error status is the last thing that can fail here; a successful answer's content plays no
    // part.
    if (auto status = response.value().error_for_status(); !status.ok())
        return error("cloud points refund failed: " + status.error());
    return {};
}

Result<std::string> download_artifact_bytes(std::string_view url)
{
    auto client = TRY(build_http_client(download_timeout));
    auto response = client.send(HttpRequest::get(std::string(url)));
    if (!response.ok())
        return error("failed to download cloud artifact: " + response.error());
    if (auto status = response.value().error_for_status(); !status.ok())
        return error("failed to download cloud artifact: " + status.error());
    auto bytes = response.value().read_all();
    if (!bytes.ok())
        return error("failed to read cloud artifact bytes: " + bytes.error());
    return bytes;
}

Result<void> download_artifact_to_file(std::string_view url, std::filesystem::path const& destination)
{
    // A failed download returns here, before the disk is touched, so a file already at the
    // destination keeps its content.
    auto bytes = TRY(download_artifact_bytes(url));
    // A bare file name has an empty parent path, and there is no folder to create for it.
    if (destination.has_parent_path())
        TRY(create_dirs(destination.parent_path()));
    return write_file_bytes(destination, bytes);
}

std::optional<std::string> find_image_artifact_url(nlohmann::json const& output)
{
    if (!output.is_object())
        return std::nullopt;
    auto artifacts = output.find("artifacts");
    if (artifacts == output.end() || !artifacts->is_array())
        return std::nullopt;
    for (auto const& artifact : *artifacts) {
        // Elements of an unexpected shape are skipped and not treated as errors, so one odd entry
        // does not hide a usable image after it.
        if (!artifact.is_object())
            continue;
        auto kind = artifact.find("kind");
        auto url = artifact.find("url");
        // The order matters: the iterator must be known to be valid before it is dereferenced, and
        // get_ref throws when the value is not a string.
        if (kind == artifact.end() || !kind->is_string() || kind->get_ref<std::string const&>() != "image")
            continue;
        if (url == artifact.end() || !url->is_string())
            continue;
        auto address = trim(url->get_ref<std::string const&>());
        // A blank address does not end the search. With an image whose url is " " followed by one
        // whose url is " a ", the result is "a".
        if (!address.empty())
            return std::string(address);
    }
    return std::nullopt;
}

} // namespace qv
