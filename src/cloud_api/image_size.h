#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace qv {

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Reads an image's size from its header without decoding the picture. The format is chosen by the
// path's extension (png, jpg, jpeg, webp; any letter case), not by the content, so a JPEG stream
// saved as .png fails as a PNG.
Result<ImageSize> read_image_size(std::filesystem::path const& path);

// The same for bytes already in memory, in a known format.
enum class ImageFormat { Png, Jpeg, WebP };
Result<ImageSize> image_size_from_header(ImageFormat format, std::string_view bytes);

} // namespace qv
