/*
 * Checks the project document built for a cloud result: a JSON text with a canvas holding one
 * locked image, the page settings, the file name and the image's own path. The size comes from the
 * image's header, so a few fabricated bytes are enough of a picture. Writing replaces the target
 * as a whole, and a failed write must leave it as it was.
 */
#include <gtest/gtest.h>

#include "cloud_api/cloud_project_document.h"
#include "cloud_api/image_fixtures.h"
#include "support/result_assertions.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using testing::png_header;
using testing::read_file;
using testing::write_file;

TEST(CloudProjectDocument, WritesTheDocumentByteForByte)
{
    testing::TempDir dir;
    auto image = dir / "inpainted.png";
    write_file(image, png_header(1, 1));
    auto project = dir / "project.json";
    // The earlier content has members that the new document lacks, so merging with the old file
    // would show up in the comparison.
    write_file(project, R"({"old": "member", "texts": [1, 2, 3], "padding": ")" + std::string(500, 'x') + "\"}");

    ASSERT_OK(write_cloud_project_json("猫 \"a\\b\".png", image, project));

    // The path goes into the expected text unescaped, which holds as long as it contains no quote
    // or backslash.
    auto url = image.string();
    std::string expected = R"({
  "canvas": {
    "children": [
      {
        "draggable": false,
        "editable": true,
        "height": 1,
        "hittable": true,
        "id": "base-image",
        "locked": true,
        "name": "猫 \"a\\b\".png",
        "tag": "Image",
        "url": ")" + url + R"(",
        "width": 1,
        "x": 0,
        "y": 0
      }
    ],
    "editable": false,
    "fill": "transparent",
    "height": 1,
    "hitChildren": true,
    "id": "editor-page",
    "tag": "Frame",
    "width": 1,
    "x": 0,
    "y": 0
  },
  "document": {
    "backgroundColor": "transparent",
    "backgroundImageUrl": "",
    "backgroundType": "color",
    "clipContent": true,
    "height": 1,
    "showRulers": false,
    "width": 1
  },
  "fileName": "猫 \"a\\b\".png",
  "sourceImageUrl": ")" + url + R"(",
  "version": 1
})";
    EXPECT_EQ(read_file(project), expected);
}

TEST(CloudProjectDocument, SizeAppearsInEveryPlace)
{
    testing::TempDir dir;
    write_file(dir / "inpainted.png", png_header(1280, 720));
    auto text = cloud_project_json("a.png", dir / "inpainted.png");
    ASSERT_OK(text);
    // The image node, the canvas and the document settings each carry the size, hence three
    // matches per member.
    for (auto member : { "\"width\": 1280", "\"height\": 720" }) {
        std::size_t count = 0;
        for (auto at = text.value().find(member); at != std::string::npos; at = text.value().find(member, at + 1))
            ++count;
        EXPECT_EQ(count, 3u) << member;
    }
}

TEST(CloudProjectDocument, UnreadableImageWritesNothing)
{
    testing::TempDir dir;
    write_file(dir / "inpainted.png", "\xFF\xD8\xFF\xE0 a JPEG stream");
    write_file(dir / "project.json", "earlier");
    // The target is compared after the failure, so truncating it before the size is known would be
    // caught.
    ASSERT_ERROR(write_cloud_project_json("a.png", dir / "inpainted.png", dir / "project.json"),
        "PNG decoding error: invalid signature");
    EXPECT_EQ(read_file(dir / "project.json"), "earlier");
    EXPECT_FALSE(write_cloud_project_json("a.png", dir / "gone.png", dir / "new.json").ok());
    EXPECT_FALSE(std::filesystem::exists(dir / "new.json"));
}

} // namespace
} // namespace qv
