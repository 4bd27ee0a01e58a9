/*
 * Reads, writes and downloads files for the frontend, with the data folder as the dividing line.
 * Paths inside it go through the data folder's own read and write functions; paths outside are
 * accepted only by the download and the picked-file read, which use the plain file functions.
 * Reads of both kinds share one helper that streams the bytes into the JSON answer.
 */
#include "commands/bodies/file_commands.h"

#include <system_error>

#include "cloud_api/cloud_client.h"
#include "commands/bodies/bytes.h"
#include "platform/paths/file_io.h"
#include "platform/text.h"
#include "state/app_paths.h"
#include "state/data_dir_files.h"

namespace qv::bodies {

namespace fs = std::filesystem;

namespace {

// Answers a file's bytes as they are read, through `read` (which fills the sink or fails).
template <typename Read>
Result<JsonAnswer> bytes_answer(Read&& read)
{
    JsonAnswer answer;
    // The writer appends to the answer's own text, so the two belong together until finish is
    // called. A failed read returns before that, and the partly filled answer is dropped with it.
    ByteArrayJson bytes(answer.text());
    TRY(read(bytes));
    bytes.finish();
    return answer;
}

// The system's error code of a failed read decides the code of the message.
Result<void> read_outside_file(fs::path const& path, ByteSink& sink)
{
    std::error_code code;
    if (!read_file_into(path, sink, code))
        return error(file_read_error(path, code));
    return {};
}

} // namespace

Result<JsonAnswer> read_data_dir_file(AppState& state, std::string const& path)
{
    return bytes_answer([&](ByteSink& sink) { return read_file_in_data_dir(state.data_dir, path, sink); });
}

Result<std::string> remap_data_dir_path(AppState& state, std::string const& path)
{
    return path_text(TRY(resolve_data_dir_path(state.data_dir, path)));
}

Result<std::string> write_data_dir_file(AppState& state, std::string const& path,
    std::vector<std::uint8_t> const& bytes)
{
    // The path is resolved first, and that same resolved path is both written and answered, so the
    // frontend learns where a remapped file really went.
    auto resolved = TRY(resolve_data_dir_path(state.data_dir, path));
    TRY(write_file_in_data_dir(state.data_dir, resolved, byte_text(bytes)));
    return path_text(resolved);
}

Result<std::string> download_url_to_local(std::string const& url, std::string const& destination)
{
    // There is no application state among the parameters, so the data folder is looked up afresh.
    auto data_dir = TRY(app_data_dir());
    // Inside the data folder the body is held in memory and then stored by the confined write.
    // Elsewhere the client downloads straight to the destination.
    if (is_path_inside_dir(data_dir, destination)) {
        auto bytes = TRY(download_artifact_bytes(url));
        TRY(write_file_in_data_dir(data_dir, destination, bytes));
    } else {
        TRY(download_artifact_to_file(url, destination));
    }
    return destination;
}

Result<JsonAnswer> read_security_scoped_file(std::string const& path)
{
    auto data_dir = TRY(app_data_dir());
    // A picked file may happen to lie in the data folder; it is then read under that folder's
    // rules, and its errors do not pass through file_read_error here.
    if (is_path_inside_dir(data_dir, path))
        return bytes_answer([&](ByteSink& sink) { return read_file_in_data_dir(data_dir, path, sink); });
    return bytes_answer([&](ByteSink& sink) { return read_outside_file(path, sink); });
}

Result<void> open_files_and_folders_privacy_settings() { return error("仅 macOS 支持打开系统隐私设置"); }

} // namespace qv::bodies
