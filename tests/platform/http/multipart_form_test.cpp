#include <gtest/gtest.h>

#include "platform/http/http_status.h"
#include "platform/http/multipart_form.h"

namespace qv {
namespace {

TEST(MultipartForm, WritesPartsInOrderWithEscapedFileName)
{
    MultipartForm form;
    form.add_text("productType", "cloud.image_translate");
    form.add_file("image", "a\"b\\c\r\n图.png", "image/png", std::string("\x89PNG\0x", 6));
    auto const& b = form.boundary();
    std::string expected = "--" + b + "\r\nContent-Disposition: form-data; name=\"productType\"\r\n\r\n"
        + "cloud.image_translate\r\n"
        + "--" + b + "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"a\\\"b\\\\c\\\r\\\n图.png\"\r\n"
        + "Content-Type: image/png\r\n\r\n" + std::string("\x89PNG\0x", 6) + "\r\n"
        + "--" + b + "--\r\n";
    EXPECT_EQ(form.body(), expected);
    EXPECT_EQ(form.content_type(), "multipart/form-data; boundary=" + b);
}

TEST(MultipartForm, BoundaryIsRandomPerForm)
{
    MultipartForm first;
    MultipartForm second;
    EXPECT_NE(first.boundary(), second.boundary());
    EXPECT_GE(first.boundary().size(), 32u);
}

TEST(HttpStatus, TextIsCodeAndStandardPhrase)
{
    EXPECT_EQ(status_text(404), "404 Not Found");
    EXPECT_EQ(status_text(500), "500 Internal Server Error");
    EXPECT_EQ(status_text(409), "409 Conflict");
    EXPECT_EQ(status_text(200), "200 OK");
    EXPECT_EQ(status_text(599), "599 <unknown status code>");
    EXPECT_EQ(status_text(299), "299 <unknown status code>");
}

} // namespace
} // namespace qv
