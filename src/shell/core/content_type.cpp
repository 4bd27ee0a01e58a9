#include "shell/core/content_type.h"

#include "platform/text.h"

namespace qv {

namespace {

struct ByExtension {
    std::string_view extension;
    std::string_view type;
};

constexpr ByExtension by_extension[] = {
    {"html", "text/html"}, {"htm", "text/html"}, {"js", "text/javascript"}, {"mjs", "text/javascript"},
    {"css", "text/css"}, {"json", "application/json"}, {"map", "application/json"}, {"svg", "image/svg+xml"},
    {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
    {"webp", "image/webp"}, {"bmp", "image/bmp"}, {"ico", "image/x-icon"}, {"avif", "image/avif"},
    {"heic", "image/heic"}, {"heif", "image/heif"}, {"woff", "font/woff"}, {"woff2", "font/woff2"},
    {"ttf", "font/ttf"}, {"otf", "font/otf"}, {"txt", "text/plain"}, {"md", "text/markdown"},
    {"wasm", "application/wasm"}, {"xml", "application/xml"}, {"pdf", "application/pdf"},
};

struct ByMagic {
    std::string_view prefix;
    std::string_view type;
};

constexpr ByMagic by_magic[] = {
    {"\x89PNG\r\n\x1a\n", "image/png"}, {"\xff\xd8\xff", "image/jpeg"}, {"GIF8", "image/gif"},
    {"BM", "image/bmp"}, {"wOF2", "font/woff2"}, {"wOFF", "font/woff"}, {"<!DOCTYPE html", "text/html"},
    {"<!doctype html", "text/html"}, {"<html", "text/html"}, {"<svg", "image/svg+xml"},
};

} // namespace

std::string content_type_for(std::string_view path, std::string_view content)
{
    auto name_start = path.find_last_of('/');
    auto name = name_start == std::string_view::npos ? path : path.substr(name_start + 1);
    if (auto dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0) {
        auto extension = ascii_lowercase(name.substr(dot + 1));
        for (auto const& entry : by_extension) {
            if (entry.extension == extension)
                return std::string(entry.type);
        }
    }
    if (content.size() >= 12 && content.substr(0, 4) == "RIFF" && content.substr(8, 4) == "WEBP")
        return "image/webp";
    for (auto const& entry : by_magic) {
        if (content.starts_with(entry.prefix))
            return std::string(entry.type);
    }
    return "application/octet-stream";
}

} // namespace qv
