/*
 * Finds the width and height of PNG, JPEG and WebP images from their header bytes alone. The
 * path's extension picks the format, the file is read as far as that format needs, and one parser
 * per format checks the signature before it takes the numbers from their places. The parsers test
 * the length of the bytes before each access, because the two integer helpers do no bounds check
 * of their own.
 */
#include "cloud_api/image_size.h"

#include <fstream>

#include "platform/os_error.h"
#include "platform/text.h"

namespace qv {

namespace {

// A header is never longer than this, except JPEG's, whose markers may come before the frame.
constexpr std::size_t short_header_size = 64;

// The caller makes sure that offset + count lies within the bytes and that count is at most 4. The
// bytes 01 02 give 258. The cast to unsigned char keeps bytes from 0x80 up from being
// sign-extended into the result.
std::uint32_t big_endian(std::string_view bytes, std::size_t offset, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Same preconditions as big_endian, but walks from the last byte to the first: 01 02 gives 513.
std::uint32_t little_endian(std::string_view bytes, std::size_t offset, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = count; i > 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i - 1]);
    return value;
}

Result<ImageSize> png_size(std::string_view bytes)
{
    constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() < 8 || bytes.substr(0, 8) != signature)
        return error("PNG decoding error: invalid signature");
    // IHDR must be the first chunk: its length, 13, is at byte 8, its name at 12, the width at 16
    // and the height at 20, so 24 bytes are enough.
    if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR" || big_endian(bytes, 8, 4) != 13)
        return error("PNG decoding error: missing IHDR chunk");
    ImageSize size { big_endian(bytes, 16, 4), big_endian(bytes, 20, 4) };
    if (size.width == 0 || size.height == 0)
        return error("PNG decoding error: invalid image size");
    return size;
}

// C0 to CF start a frame, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic coding
// conditioning), which share the range but hold no size.
bool is_frame_marker(unsigned char marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

Result<ImageSize> jpeg_size(std::string_view bytes)
{
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
        return error("JPEG decoding error: missing start of image");
    std::size_t at = 2;
    // Walks from segment to segment, with `at` on the start of a marker at the top of each round.
    // Breaking out means that the data ended or the picture began before a frame header was found.
    while (true) {
        // A marker may be preceded by any number of FF fill bytes, so all of them are skipped
        // before its code is read.
        while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF)
            ++at;
        if (at >= bytes.size())
            break;
        auto marker = static_cast<unsigned char>(bytes[at++]);
        // These markers stand alone without a length field, so the next marker follows at once.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        // After the end of the image or the start of a scan no frame header can be expected, and
        // without two more bytes there is no length to read.
        if (marker == 0xD9 || marker == 0xDA || at + 2 > bytes.size())
            break;
        // The length counts its own two bytes, so adding it to `at` lands on the next marker: at 4
        // with length 16 leads to 20. A value below 2 cannot be valid, and 0 would not advance
        // past the length field.
        auto length = big_endian(bytes, at, 2);
        if (length < 2)
            return error("JPEG decoding error: invalid marker length");
        if (is_frame_marker(marker)) {
            // From `at` come the length (2 bytes), the sample precision (1), the height (2) and
            // the width (2), seven in all; height stands before width.
            if (at + 7 > bytes.size())
                break;
            ImageSize size { big_endian(bytes, at + 5, 2), big_endian(bytes, at + 3, 2) };
            if (size.width == 0 || size.height == 0)
                return error("JPEG decoding error: invalid image size");
            return size;
        }
        at += length;
    }
    return error("JPEG decoding error: no frame header before the image data");
}

Result<ImageSize> webp_size(std::string_view bytes)
{
    if (bytes.size() < 16 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WEBP")
        return error("WebP decoding error: not a RIFF WEBP file");
    auto chunk = bytes.substr(12, 4);
    if (chunk == "VP8 " && bytes.size() >= 30) {
        // A key frame carries this start code just before its size. Each size field keeps the
        // dimension in its low 14 bits and a scaling hint in the upper two, which the mask
        // removes.
        if (bytes.substr(23, 3) != "\x9d\x01\x2a")
            return error("WebP decoding error: invalid VP8 frame");
        return ImageSize { little_endian(bytes, 26, 2) & 0x3FFF, little_endian(bytes, 28, 2) & 0x3FFF };
    }
    if (chunk == "VP8L" && bytes.size() >= 25) {
        if (static_cast<unsigned char>(bytes[20]) != 0x2F)
            return error("WebP decoding error: invalid VP8L signature");
        // Width and height are packed as 14 bits each, both stored minus one: a 100 x 50 image has
        // 99 in the lowest bits and 49 in the next 14.
        auto bits = little_endian(bytes, 21, 4);
        return ImageSize { (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1 };
    }
    // The extended header gives the canvas size as two 24-bit numbers, also stored minus one.
    if (chunk == "VP8X" && bytes.size() >= 30)
        return ImageSize { little_endian(bytes, 24, 3) + 1, little_endian(bytes, 27, 3) + 1 };
    return error("WebP decoding error: unsupported or truncated header");
}

} // namespace

Result<ImageSize> image_size_from_header(ImageFormat format, std::string_view bytes)
{
    switch (format) {
    case ImageFormat::Png:
        return png_size(bytes);
    case ImageFormat::Jpeg:
        return jpeg_size(bytes);
    case ImageFormat::WebP:
        return webp_size(bytes);
    }
    return error("unknown image format");
}

Result<ImageSize> read_image_size(std::filesystem::path const& path)
{
    auto extension = ascii_lowercase(path_text(path.extension()));
    ImageFormat format;
    if (extension == ".png")
        format = ImageFormat::Png;
    else if (extension == ".jpg" || extension == ".jpeg")
        format = ImageFormat::Jpeg;
    else if (extension == ".webp")
        format = ImageFormat::WebP;
    else
        return error("The image format could not be determined");

    std::ifstream file(path, std::ios::binary);
    if (!file)
        return error(last_os_error_text());
    // JPEG headers may carry large metadata segments before the frame, so JPEG is read whole.
    std::string bytes;
    if (format == ImageFormat::Jpeg) {
        bytes.assign(std::istreambuf_iterator<char>(file), {});
    } else {
        bytes.resize(short_header_size);
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A file shorter than the buffer is cut to what was read. Reaching its end sets eofbit and
        // failbit but not badbit, so it passes the check below and the parser reports the
        // truncated header.
        bytes.resize(static_cast<std::size_t>(file.gcount()));
    }
    if (file.bad())
        return error(last_os_error_text());
    return image_size_from_header(format, bytes);
}

} // namespace qv
