/*
 * Checks trimming, ASCII lowercasing and UTF-8 repair on short texts, with stress on what must
 * stay unchanged: zero-width spaces when trimming and letters outside ASCII when lowercasing.
 */
#include <gtest/gtest.h>

#include "platform/text.h"

namespace qv {
namespace {

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnly)
{
    struct Case {
        std::string_view input;
        std::string_view expected;
    } const cases[] = {
        {"  plain \t\n", "plain"},
        {"\u3000全角\u3000", "全角"},
        {"\u00a0nbsp\u2003", "nbsp"},
        {"\u200bzero-width\u200b", "\u200bzero-width\u200b"}, // not white space
        {"", ""},
        {" \r\n ", ""},
    };
    for (auto const& [input, expected] : cases)
        EXPECT_EQ(trim(input), expected) << input;
}

TEST(Text, LowercasesAsciiLettersOnly) { EXPECT_EQ(ascii_lowercase("PnG.ÄÖ-JPEG"), "png.ÄÖ-jpeg"); }

TEST(Text, LossyUtf8ReplacesInvalidSequences)
{
    EXPECT_TRUE(is_valid_utf8("图片 ok"));
    EXPECT_FALSE(is_valid_utf8("\xff"));
    EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80")); // a surrogate
    EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));     // an overlong form
    EXPECT_EQ(lossy_utf8("a\xffz"), "a\uFFFDz");
    // The path ends in the first two bytes of a three-byte character. Each of them becomes its own
    // U+FFFD, so two bytes give two marks.
    EXPECT_EQ(path_text(std::filesystem::path("/tmp/\xe5\x9b")), "/tmp/\uFFFD\uFFFD");
}

} // namespace
} // namespace qv
