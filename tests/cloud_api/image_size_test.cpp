/*
 * Checks that an image's size is found from its leading bytes alone, for PNG, JPEG and the three
 * WebP layouts. The format is given by the caller or taken from the file extension, and the bytes
 * must then agree with it. Headers are assembled by hand, so no real pictures are needed.
 */
#include <gtest/gtest.h>

#include "cloud_api/image_fixtures.h"
#include "cloud_api/image_size.h"
#include "support/result_assertions.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using testing::jpeg_header;
using testing::png_header;

// Wraps a chunk in the WebP container. The little-endian size counts the WEBP tag and the chunk
// but not the first eight bytes: an 18-byte chunk gives 22, stored as 16 00 00 00.
std::string riff(std::string chunk)
{
    std::string body = "WEBP" + chunk;
    std::uint32_t size = static_cast<std::uint32_t>(body.size());
    return "RIFF" + std::string { char(size), char(size >> 8), char(size >> 16), char(size >> 24) } + body;
}

TEST(ImageSize, ReadsEachFormatFromItsHeader)
{
    // VP8X: canvas 300x200 stored minus one, 24-bit little-endian.
    std::string vp8x = riff(std::string("VP8X\x0a\x00\x00\x00\x10\x00\x00\x00", 12) + std::string("\x2b\x01\x00\xc7\x00\x00", 6));
    // VP8L: 14-bit width-1 and height-1 packed after the 0x2f signature (width 5, height 3).
    std::uint32_t bits = 4 | (2 << 14);
    // The packed value is 0x8004, so the four bytes after the signature are 04 80 00 00. The
    // explicit length keeps the zero bytes, at which a plain literal would end.
    std::string vp8l = riff(std::string("VP8L\x05\x00\x00\x00\x2f", 9) + std::string { char(bits), char(bits >> 8), char(bits >> 16), char(bits >> 24) });
    // VP8: frame tag, start code, then 14-bit width and height (640x480).
    std::string vp8 = riff(std::string("VP8 \x0a\x00\x00\x00\x00\x00\x00\x9d\x01\x2a\x80\x02\xe0\x01", 18));

    struct Case {
        ImageFormat format;
        std::string bytes;
        std::uint32_t width;
        std::uint32_t height;
    };
    for (auto const& c : { Case { ImageFormat::Png, png_header(1, 1), 1, 1 },
             Case { ImageFormat::Png, png_header(4000, 3), 4000, 3 },
             Case { ImageFormat::Jpeg, jpeg_header(1024, 768), 1024, 768 },
             Case { ImageFormat::WebP, vp8x, 300, 200 },
             Case { ImageFormat::WebP, vp8l, 5, 3 },
             Case { ImageFormat::WebP, vp8, 640, 480 } }) {
        auto size = image_size_from_header(c.format, c.bytes);
        ASSERT_OK(size);
        EXPECT_EQ(size.value().width, c.width);
        EXPECT_EQ(size.value().height, c.height);
    }
}

// The upper-case JPG shows that the extension's case doesn't matter. JPEG bytes under a png name
// fail as a bad PNG, and valid PNG bytes under a gif name are not tried at all.
TEST(ImageSize, FormatComesFromTheExtensionNotTheContent)
{
    testing::TempDir dir;
    testing::write_file(dir / "photo.JPG", jpeg_header(10, 20));
    testing::write_file(dir / "inpainted.png", jpeg_header(10, 20));
    testing::write_file(dir / "picture.gif", png_header(1, 1));

    auto jpeg = read_image_size(dir / "photo.JPG");
    ASSERT_OK(jpeg);
    EXPECT_EQ(jpeg.value().width, 10u);
    ASSERT_ERROR(read_image_size(dir / "inpainted.png"), "PNG decoding error: invalid signature");
    ASSERT_ERROR(read_image_size(dir / "picture.gif"), "The image format could not be determined");
    ASSERT_ERROR(read_image_size(dir / "missing.png"), "No such file or directory (os error 2)");
}

TEST(ImageSize, TruncatedHeadersFail)
{
    // Twenty bytes end right after the width, so the height is missing.
    EXPECT_FALSE(image_size_from_header(ImageFormat::Png, png_header(1, 1).substr(0, 20)).ok());
    // Twenty-two bytes end right after the frame marker, before its length and dimensions.
    EXPECT_FALSE(image_size_from_header(ImageFormat::Jpeg, jpeg_header(1, 1).substr(0, 22)).ok());
    EXPECT_FALSE(image_size_from_header(ImageFormat::WebP, "RIFF\0\0\0\0WEBPVP8X").ok());
    EXPECT_FALSE(image_size_from_header(ImageFormat::Png, "").ok());
}

} // namespace
} // namespace qv
