#include "shell/core/asset_protocol.h"

#include <cstdio>
#include <fstream>

#include <fmt/format.h>

#include "shell/core/byte_ranges.h"
#include "shell/core/content_type.h"
#include "shell/core/percent_encoding.h"

namespace qv {

namespace {

SchemeResponse refusal(int status, std::string text, std::string_view origin)
{
    return {status, "text/plain", std::move(text), {{"Access-Control-Allow-Origin", std::string(origin)}}};
}

std::optional<std::string> read_part(std::ifstream& file, std::uint64_t offset, std::uint64_t length)
{
    std::string bytes(length, '\0');
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(bytes.data(), static_cast<std::streamsize>(length));
    if (static_cast<std::uint64_t>(file.gcount()) != length)
        return std::nullopt;
    return bytes;
}

} // namespace

SchemeResponse serve_local_asset(AssetScope const& scope, AssetRequest const& request)
{
    auto decoded = percent_decode(request.encoded_path);
    std::filesystem::path path(decoded);
    if (decoded.empty() || decoded.find('\0') != std::string::npos || !path.is_absolute()) {
        std::fprintf(stderr, "asset protocol: invalid path %s\n", std::string(request.encoded_path).c_str());
        return refusal(403, "invalid path", request.page_origin);
    }
    if (!scope.allows(path)) {
        std::fprintf(stderr, "asset protocol: path not allowed on the configured scope: %s\n", decoded.c_str());
        return refusal(403, "path not allowed", request.page_origin);
    }
    std::error_code failure;
    if (!std::filesystem::is_regular_file(path, failure))
        return refusal(404, "not found", request.page_origin);
    auto size = std::filesystem::file_size(path, failure);
    std::ifstream file(path, std::ios::binary);
    if (failure || !file)
        return refusal(500, "cannot read file", request.page_origin);

    // The type comes from the name and the first bytes of the file, also for a partial reply.
    auto head = read_part(file, 0, std::min<std::uint64_t>(size, 64));
    if (!head)
        return refusal(500, "cannot read file", request.page_origin);
    auto type = content_type_for(decoded, *head);

    SchemeResponse response;
    // A local file is read from disk each time anyway and may be rewritten in place: a browser that
    // stored it would only write a second copy of a large picture to its own cache (which costs more
    // than the transfer) and could not reuse it without a validator.
    response.headers = {{"Access-Control-Allow-Origin", std::string(request.page_origin)}, {"Accept-Ranges", "bytes"},
        {"Cache-Control", "no-store"}};
    response.content_type = type;
    std::optional<std::vector<ByteRange>> ranges;
    if (request.range) {
        ranges = parse_byte_ranges(*request.range, size);
        if (!ranges) {
            auto refused = refusal(416, "range not satisfiable", request.page_origin);
            refused.headers.emplace_back("Content-Range", fmt::format("bytes */{}", size));
            return refused;
        }
    }
    // Several ranges get the whole file once, as a server may answer: ranges that overlap would
    // otherwise make a short header ask for many times the file.
    if (!ranges || ranges->size() > 1) {
        auto body = read_part(file, 0, size);
        if (!body)
            return refusal(500, "cannot read file", request.page_origin);
        response.body = std::move(*body);
        return response;
    }
    auto const& range = ranges->front();
    auto body = read_part(file, range.first, range.last - range.first + 1);
    if (!body)
        return refusal(500, "cannot read file", request.page_origin);
    response.status = 206;
    response.body = std::move(*body);
    response.headers.emplace_back("Content-Range", fmt::format("bytes {}-{}/{}", range.first, range.last, size));
    return response;
}

} // namespace qv
